// The historian at the size a week of trending makes: three variables sampled every second for seven days
// (1.8 million readings). Inserting keeps pace with the line when every sample is its own transaction, as a
// trend keeps them; a one-day range of the three comes back in a fraction of a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "tools/qirhost/engine/history/historian.h"

namespace {

using qirhost::history::Historian;
using qirhost::history::Sample;
using qirhost::history::Time;

constexpr std::int64_t kDevice = 1193046;
constexpr int kDaySeconds = 86400;
const Time kStart = Time(std::chrono::sys_days(std::chrono::year{2026} / 12 / 1));

Sample sample_at(int second) {
  const double t = second;
  return {kStart + std::chrono::seconds(second),
          {{"flow_value", 40.0 + 10.0 * std::sin(t / 600.0), "m3/h"},
           {"flow_analog_value", 4.0 + 16.0 * (0.5 + 0.2 * std::sin(t / 600.0)), "mA"},
           {"flow_totalisator", t * 0.011, "m3"}}};
}

std::filesystem::path fresh_file(const std::string& name) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / ("qir-history-bench-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder / name;
}

// A week of samples into the database at `file`, an hour per transaction (as an import would).
void fill_week(const std::filesystem::path& file) {
  Historian historian(file);
  std::vector<Sample> hour;
  for (int second = 0; second < 7 * kDaySeconds; ++second) {
    hour.push_back(sample_at(second));
    if (hour.size() == 3600) {
      historian.add(kDevice, hour);
      hour.clear();
    }
  }
}

struct Week {
  std::filesystem::path file = fresh_file("week.db");
  Week() { fill_week(file); }
  ~Week() { std::filesystem::remove_all(file.parent_path()); }
};

const Week& week() {
  static const Week made;
  return made;
}

// As a trend keeps them: each sample (three readings) one transaction, on a database already a week long.
void BM_InsertSampleByTransaction(benchmark::State& state) {
  const auto file = fresh_file("insert.db");
  std::filesystem::copy_file(week().file, file);
  {
    Historian historian(file);
    int second = 7 * kDaySeconds;
    for (auto _ : state) historian.add(kDevice, {sample_at(second++)});
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_InsertSampleByTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A whole week into an empty database, an hour per transaction.
void BM_InsertWeek(benchmark::State& state) {
  for (auto _ : state) {
    const auto file = fresh_file("fill.db");
    fill_week(file);
    state.PauseTiming();
    std::filesystem::remove_all(file.parent_path());
    state.ResumeTiming();
  }
  state.counters["samples/s"] =
      benchmark::Counter(7.0 * kDaySeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertWeek)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One day of the three variables out of the week, from the middle.
void BM_QueryOneDay(benchmark::State& state) {
  Historian historian(week().file);
  const Time since = kStart + std::chrono::seconds(3 * kDaySeconds);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto table = historian.read(kDevice, {"flow_value", "flow_analog_value", "flow_totalisator"}, since,
                                since + std::chrono::seconds(kDaySeconds));
    rows = table.rows.size();
    benchmark::DoNotOptimize(table);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_QueryOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
