// The monitor's judgement at plant size: 1,000 devices watched with one shared component session, each poll
// judged as `qirhost status` judges. Counters: the memory the watches hold per device after their first
// poll (the heap's bytes in use, so everything a watch keeps counts) and polls judged per second.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "bench/component_folder.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/plant/device_watch.h"

namespace {

using namespace qirhost::plant;

constexpr int kDevices = 1000;

qirhost::HostOptions options() {
  qirhost::HostOptions globals;
  globals.component_folder = qirbench::component_folder().string();
  return globals;
}

PollOutcome poll_of(int device, int round, WallTime time) {
  PollOutcome outcome;
  outcome.time = time;
  outcome.answered = true;
  hart::DeviceIdentity identity;
  identity.universal_revision = 5;
  identity.manufacturer_id = 126;
  identity.device_type = 82;
  identity.device_id = static_cast<std::uint32_t>(device + 1);
  outcome.identity = identity;
  // A few devices with a fault that comes and goes, the rest fine.
  const bool faulty = device % 50 == 0 && round % 2 == 1;
  outcome.device_status = static_cast<std::uint8_t>(device % 97 == 0 ? 0x40 : 0x00);
  outcome.specific_status = std::array<std::uint8_t, 4>{0, 0, static_cast<std::uint8_t>(faulty ? 0x20 : 0), 0};
  outcome.values = DynamicValues{12.0f, {DynamicValues::Value{19, 42.5f}, DynamicValues::Value{32, 21.0f}}};
  return outcome;
}

void BM_ThousandDevicesWatched(benchmark::State& state) {
  auto session = qirhost::open_session(options());
  StatusJudge judge(*session);
  const std::size_t before = mallinfo2().uordblks;
  std::vector<std::unique_ptr<DeviceWatch>> watches;
  for (int i = 0; i < kDevices; ++i)
    watches.push_back(std::make_unique<DeviceWatch>(
        DeviceRef{"FT-" + std::to_string(1000 + i), "Unit 3", "hart-ip://127.0.0.1:" + std::to_string(20000 + i / 15),
                  i % 15 + 1, 126, 82, i + 1},
        judge));
  WallTime time = std::chrono::system_clock::now();
  int round = 0;
  std::size_t events = 0;
  for (int i = 0; i < kDevices; ++i)
    events += watches[static_cast<std::size_t>(i)]->poll(poll_of(i, round, time)).events.size();
  const std::size_t held = mallinfo2().uordblks - before;
  for (auto _ : state) {
    ++round;
    time += std::chrono::seconds(10);
    for (int i = 0; i < kDevices; ++i)
      events += watches[static_cast<std::size_t>(i)]->poll(poll_of(i, round, time)).events.size();
  }
  benchmark::DoNotOptimize(events);
  state.counters["bytes_per_device"] = static_cast<double>(held) / kDevices;
  state.counters["polls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDevices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandDevicesWatched)->Unit(benchmark::kMillisecond);

}  // namespace
