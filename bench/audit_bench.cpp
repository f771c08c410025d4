// The audit trail at the size years of work make: 500,000 records. A page of the latest 100 (what the
// workbench asks for) comes from the database without reading the rest; the whole listing is shown beside
// it, and what opening the trail for writing costs now that it checks the file first. Each prints the
// resident memory it took, for the note, never as a limit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/process_memory.h"
#include "tools/qirhost/engine/audit/audit_trail.h"

namespace {

using qirhost::audit::AuditTrail;
using qirhost::audit::Entry;

constexpr std::size_t kRecords = 500000;

struct LongTrail {
  std::filesystem::path file;
  LongTrail() {
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() / ("qir-audit-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    file = folder / "audit.db";
    AuditTrail trail(file);
    Entry change;
    change.source = "write";
    change.device = {126, 82, 1193046, "FT-101"};
    change.variable = "flow_damping_value";
    change.before = "1.00 s";
    change.sent = "2.5";
    change.after = "2.50 s";
    change.command = 34;
    change.response_code = 0;
    change.outcome = "confirmed";
    change.time = "2026-12-13T21:40:00.123Z";
    std::vector<Entry> batch(10000, change);
    for (std::size_t done = 0; done < kRecords; done += batch.size()) trail.record_all(batch);
  }
  ~LongTrail() { std::filesystem::remove_all(file.parent_path()); }
};

const LongTrail& trail() {
  static const LongTrail made;
  return made;
}

void BM_LatestPage(benchmark::State& state) {
  const auto& file = trail().file;
  const long before = qirtest::resident_kib();
  for (auto _ : state) {
    auto page = qirhost::audit::read_entries(file, {}, {100, std::nullopt});
    benchmark::DoNotOptimize(page);
  }
  state.counters["records"] = static_cast<double>(kRecords);
  state.counters["rss_growth_kib"] = static_cast<double>(qirtest::resident_kib() - before);
}
BENCHMARK(BM_LatestPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeListing(benchmark::State& state) {
  const auto& file = trail().file;
  const long before = qirtest::resident_kib();
  long peak = before;
  for (auto _ : state) {
    auto all = qirhost::audit::read_entries(file);
    peak = std::max(peak, qirtest::resident_kib());
    benchmark::DoNotOptimize(all);
  }
  state.counters["rss_growth_kib"] = static_cast<double>(peak - before);
}
BENCHMARK(BM_WholeListing)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// What a write, download or run pays before its first record: the damage check reads the whole file.
void BM_OpenForWriting(benchmark::State& state) {
  const auto& file = trail().file;
  for (auto _ : state) {
    AuditTrail opened(file);
    benchmark::DoNotOptimize(&opened);
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenForWriting)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
