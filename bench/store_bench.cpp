// The store's insert rate of samples, as a plant's monitor keeps them: readings of many devices in batches,
// one transaction each, into PostgreSQL (a server of the benchmark's own, or QIRHOST_BENCH_STORE) and,
// beside it, into the SQLite history. The argument is the readings per batch; items per second are
// readings kept a second of the wall clock (the server's work included). A monitor of 1,000 devices at a 10 s interval
// keeps about 500 a second; a plant's database should take 20,000 a second in batches of a thousand or more.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/bench_postgres.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using qirhost::history::Sample;
using qirhost::history::Time;

// Command 3's readings of one device: the loop current and four variables.
constexpr int kReadingsPerSample = 5;

qirbench::BenchPostgres& server() {
  static qirbench::BenchPostgres running;
  return running;
}

// One batch of `readings` readings: samples of consecutive devices at one time, as a poll cycle gives them.
std::vector<qirhost::history::DeviceSamples> batch(int readings, std::int64_t cycle) {
  std::vector<qirhost::history::DeviceSamples> devices;
  const Time time = Time(std::chrono::seconds(1'800'000'000 + cycle));
  for (int kept = 0; kept < readings; kept += kReadingsPerSample) {
    const double flow = 40.0 + static_cast<double>(kept % 97);
    devices.push_back({1000 + kept / kReadingsPerSample,
                       {{time,
                         {{"loop_current", 12.0, "mA"},
                          {"flow_value", flow, "m3/h"},
                          {"flow_totalisator", flow * cycle, "m3"},
                          {"flow_percent_range", 50.0, "%"},
                          {"electronics_temperature", 35.5, "degC"}}}}});
  }
  return devices;
}

// Each device's readings in a transaction of its own, as a monitor that keeps each poll at once would.
void keep_each(qirhost::store::Store& store, const std::vector<qirhost::history::DeviceSamples>& devices) {
  for (const auto& device : devices) store.add_samples(device.device_id, device.samples);
}

void run(benchmark::State& state, const qirhost::store::Location& where, bool one_call) {
  auto store = qirhost::store::open_store(where, {qirhost::store::Part::kHistory});
  static std::int64_t cycle = 0;
  const int readings = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const auto devices = batch(readings, ++cycle);
    state.ResumeTiming();
    if (one_call)
      store->add_samples(devices);
    else
      keep_each(*store, devices);
  }
  state.SetItemsProcessed(state.iterations() * readings);
}

void BM_PostgresqlSamplesByDevice(benchmark::State& state) { run(state, {server().url(), "", ""}, false); }
BENCHMARK(BM_PostgresqlSamplesByDevice)->Arg(5)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The cycle's readings of every device in one batch: one transaction, a statement per 5,000 readings.
void BM_PostgresqlSamplesInBatches(benchmark::State& state) { run(state, {server().url(), "", ""}, true); }
BENCHMARK(BM_PostgresqlSamplesInBatches)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The SQLite history's folder, removed at the end of the program.
struct ScratchFolder {
  ScratchFolder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("qir-store-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

void BM_SqliteSamplesInBatches(benchmark::State& state) {
  static const ScratchFolder folder;
  run(state, {"", "", (folder.path / "history.db").string()}, true);
}
BENCHMARK(BM_SqliteSamplesInBatches)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace
