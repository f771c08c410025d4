// What a host pays to open the component: load its library, create its two classes, and run the eight
// initialisation operations on a fresh session. Closing the session again is not timed.
//
// The platform never unloads a library (objects it made may outlive any session), so a second session on
// the same folder finds the library already in the process: its load is a lookup, and the component's
// tables are already built. A true cold start needs a library the process has not seen: a fresh copy of
// the file in a folder of its own, which the system maps, relocates and initialises anew.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/component_folder.h"
#include "platform/platform.h"
#include "qirhart/session.h"

namespace {

void open_component(const std::filesystem::path& folder) {
  qirhart::Session session(folder);
  session.initialise();
  benchmark::DoNotOptimize(session.items().data());
  benchmark::ClobberMemory();
}

// Warm library, fresh session: what every session after the process's first one pays.
void BM_ColdStart_WarmLibrary(benchmark::State& state) {
  const std::filesystem::path folder = qirbench::component_folder();
  open_component(folder);  // the process's first session, the one that loads the library, is not timed
  for (auto _ : state) {
    auto session = std::make_unique<qirhart::Session>(folder);
    session->initialise();
    benchmark::DoNotOptimize(session->items().data());
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStart_WarmLibrary)->Name("BM_ColdStart/warm_library")->Unit(benchmark::kMillisecond);

// A folder under the system's temporary folder, removed with the library copies in it at the end.
class CopyFolder {
 public:
  CopyFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("qir-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~CopyFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  CopyFolder(const CopyFolder&) = delete;
  CopyFolder& operator=(const CopyFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Cold library, fresh session: each iteration loads its own copy of the library, found in the page cache
// (the copy was just written), so the figure has no disk in it. Every copy stays mapped for the life of
// the process, hence the fixed, small number of iterations.
void BM_ColdStart_FreshLibrary(benchmark::State& state) {
  const std::string file_name = std::string(qirhart::kComponentLibrary) + ".so";
  const std::filesystem::path original = qirbench::component_folder() / file_name;
  CopyFolder copies;
  const void* previous = platform::library_address(qirhart::kComponentLibrary);
  int copy = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::filesystem::path folder = copies.path() / std::to_string(copy++);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(original, folder / file_name);
    state.ResumeTiming();

    auto session = std::make_unique<qirhart::Session>(folder);
    session->initialise();
    benchmark::DoNotOptimize(session->items().data());

    state.PauseTiming();
    session.reset();
    // A copy the system took for a library it had loaded before would make this a warm start.
    const void* loaded = platform::library_address(qirhart::kComponentLibrary);
    if (loaded == previous) {
      state.ResumeTiming();
      state.SkipWithError("the copy was not loaded anew");
      break;
    }
    previous = loaded;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStart_FreshLibrary)
    ->Name("BM_ColdStart/fresh_library_copy")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace
