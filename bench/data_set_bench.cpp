// Reading a data set is linear in the file: a file with many keys the reader does not know (they are left
// for later versions) costs in proportion to its size, not to its square. The simulated device's own data
// set, with 1,000 to 200,000 extra keys at the top, each read whole by the reader the subcommands use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "qirhart/session_definitions.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/offline_edit.h"

namespace {

qirhost::HostOptions options() {
  qirhost::HostOptions globals;
  const char* folder = std::getenv("QIR_COMPONENT_DIR");
  globals.component_folder = folder && *folder ? folder : QIR_COMPONENT_BUILD_DIR;
  return globals;
}

hart::Definitions& definitions() {
  static qirhart::Session session(options().component_folder);
  static qirhart::SessionDefinitions made = [] {
    session.initialise();
    return qirhart::SessionDefinitions(session);
  }();
  return made;
}

// The data set's text with `extra` keys before its own.
std::string with_extra_keys(std::size_t extra) {
  static const std::string own = qirhost::data_set_text(qirhost::new_offline_data_set(options(), false));
  std::string text = "{";
  for (std::size_t i = 0; i < extra; ++i) text += "\"note_" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  return text + own.substr(1);
}

void BM_ReadDataSetWithExtraKeys(benchmark::State& state) {
  const std::string text = with_extra_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto read = qirhost::read_data_set(text, definitions());
    benchmark::DoNotOptimize(read);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDataSetWithExtraKeys)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
