// The trend as the job both front ends start: samples on the device's beat, a sample skipped while another
// job holds the device, a refused read that ends a script's trend but only costs the page one sample, and a
// stop that ends it between samples.
#include "tools/qirhost/engine/trend_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/engine.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using qirhost::TrendJob;
using qirtest::engine_options;
using qirtest::HeardNotices;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The simulated device on its own time: a trend of a set length takes no wall time.
qirhost::DeviceOptions own_time(std::vector<std::string> replies = {}) {
  qirhost::DeviceOptions device;
  device.time_by_caller = true;
  device.sim_replies = std::move(replies);
  return device;
}

TrendJob::Setup seconds(double interval, double duration, bool skip_failed_samples = false) {
  TrendJob::Setup setup;
  setup.interval = TrendJob::Seconds(interval);
  setup.duration = TrendJob::Seconds(duration);
  setup.skip_failed_samples = skip_failed_samples;
  return setup;
}

// Seconds from the first sample, one per sample.
std::vector<double> beats(const std::vector<qirhost::history::Sample>& samples) {
  std::vector<double> out;
  for (const auto& sample : samples)
    out.push_back(std::chrono::duration<double>(sample.time - samples.front().time).count());
  return out;
}

struct Trend {
  explicit Trend(qirhost::DeviceOptions options = own_time())
      : device(engine_options(&heard), options, ""),
        variables(qirhost::trend_variables(device, qirhost::trend_menu(device.host()))) {}

  TrendJob::Result run(TrendJob::Setup setup, const qirhost::StopSignal& stop, const TrendJob::Borrow& borrow = {}) {
    TrendJob job(device, variables, setup);
    return job.run(
        stop, [this](const qirhost::history::Sample& sample) { samples.push_back(sample); }, heard, borrow);
  }

  HeardNotices heard;
  qirhost::DeviceSession device;
  std::vector<std::wstring> variables;
  std::vector<qirhost::history::Sample> samples;
};

TEST(TrendJob, SamplesOnTheBeatUntilItsLengthAndKeepsEverySampleInTheHistory) {
  Trend trend;
  qirhost::StopFlag never;
  qirtest::TempFolder folder;
  const auto historian =
      qirhost::store::open_store({"", "", (folder.path() / "history.db").string()}, {qirhost::store::Part::kHistory});
  TrendJob::Setup setup = seconds(2, 10);
  setup.historian = historian.get();
  const TrendJob::Result result = trend.run(setup, never);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.taken, 5);
  EXPECT_THAT(beats(trend.samples), ElementsAre(0, 2, 4, 6, 8));
  const auto kept = historian->read(trend.device.identity().device_id, {"flow_value"}, std::nullopt, std::nullopt);
  EXPECT_EQ(kept.rows.size(), 5u);
}

// The page's trend while a method holds the device: the sample falls out, the next keeps its time.
TEST(TrendJob, ASampleDueWhileAnotherJobHoldsTheDeviceIsSkippedAndTheBeatKept) {
  Trend trend;
  qirhost::StopFlag never;
  std::mutex device_lock;
  int asked = 0;
  const auto every_other = [&] {
    std::unique_lock lock(device_lock, std::defer_lock);
    if (asked++ % 2 == 0) lock.lock();
    return lock;
  };
  const TrendJob::Result result = trend.run(seconds(1, 6), never, every_other);
  EXPECT_EQ(result.taken, 3);
  EXPECT_THAT(beats(trend.samples), ElementsAre(0, 2, 4));
  // Each sample gave the device back.
  EXPECT_TRUE(device_lock.try_lock());
  device_lock.unlock();
}

// The third read of command 3 is refused.
TEST(TrendJob, ARefusedReadEndsAScriptsTrendAndCostsThePageOneSample) {
  {
    Trend script(own_time({"3=0,0,16"}));
    qirhost::StopFlag never;
    const TrendJob::Result result = script.run(seconds(1, 5), never);
    EXPECT_EQ(result.status, qirhost::kExitFailure);
    EXPECT_EQ(result.taken, 2);
    EXPECT_THAT(result.failure, HasSubstr("; 2 samples kept"));
  }
  {
    Trend page(own_time({"3=0,0,16"}));
    qirhost::StopFlag never;
    const TrendJob::Result result = page.run(seconds(1, 5, /*skip_failed_samples=*/true), never);
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(beats(page.samples), ElementsAre(0, 1, 3, 4));
    ASSERT_EQ(page.heard.heard.size(), 1u);
    EXPECT_THAT(page.heard.heard[0], HasSubstr("a trend sample was not read: "));
  }
}

TEST(TrendJob, AStopEndsItAfterTheSampleOnTheLineWithTheStopsStatus) {
  Trend trend;
  qirhost::StopFlag stop;
  TrendJob job(trend.device, trend.variables, seconds(1, 60));
  const TrendJob::Result result = job.run(
      stop,
      [&](const qirhost::history::Sample& sample) {
        trend.samples.push_back(sample);
        if (trend.samples.size() == 3) stop.request(130);
      },
      trend.heard);
  EXPECT_EQ(result.status, 130);
  EXPECT_EQ(result.taken, 3);
}

}  // namespace
