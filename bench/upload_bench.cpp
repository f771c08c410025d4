// What `qirhost upload` costs on a HART line: the transactions it makes with the simulated device and the
// time their characters take at 1200 bit/s, next to the minimum (each command it needs once) and next to
// reading each value on its own (`qirhost read` of the same values). The figures are counters; the time
// the benchmark measures is the whole program's.
//
// Line time as line_cost.h counts it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "bench/line_cost.h"

namespace {

using qirbench::captured_run;
using qirbench::line_cost;
using qirbench::LineCost;

void set_counters(benchmark::State& state, const std::string& prefix, const LineCost& cost) {
  state.counters[prefix + "transactions"] = cost.transactions;
  state.counters[prefix + "line_s"] = cost.seconds();
}

void UploadOnTheLine(benchmark::State& state) {
  std::string data_set;
  std::vector<hart::CapturedFrame> frames;
  std::vector<hart::CapturedFrame> each_frames;
  try {
    for (auto _ : state) frames = captured_run({"upload"}, &data_set);
    std::vector<std::string> each{"read"};
    const nlohmann::json values = nlohmann::json::parse(data_set)["values"];
    for (const auto& [name, value] : values.items()) each.push_back(name);
    each_frames = captured_run(each);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const LineCost upload = line_cost(frames, false);
  const LineCost minimum = line_cost(frames, true);
  const LineCost on_its_own = line_cost(each_frames, false);

  set_counters(state, "", upload);
  state.counters["turnarounds"] = 2.0 * upload.transactions;
  set_counters(state, "minimum_", minimum);
  state.counters["over_minimum_pct"] = 100.0 * (upload.seconds() - minimum.seconds()) / minimum.seconds();
  set_counters(state, "each_on_its_own_", on_its_own);
}
BENCHMARK(UploadOnTheLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
