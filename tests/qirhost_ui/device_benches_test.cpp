// The plant's device workbenches in the test's own process: each device's opened on demand over its own
// link and kept while used, closed once nobody listens to it or asks it anything for the idle time, opened
// again afresh when asked again, and a device that cannot be reached or is not listed answered as such.
#include "tools/qirhost/web/device_benches.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/monitor/monitor_fixture.h"
#include "tests/support/engine.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;
using qirhost::web::DeviceBenches;
using qirhost::web::RequestError;

class DeviceBenchesTest : public ::testing::Test {
 protected:
  DeviceBenchesTest() {
    options_.audit.off = true;
    options_.history = (folder_.path() / "history.db").string();
  }

  qirhost::plant::DeviceRef device(int n) const {
    qirhost::plant::DeviceRef ref;
    ref.tag = ServedPlant::tag(n);
    ref.link = served_plant().url(n);
    return ref;
  }

  static bool closed_within(const DeviceBenches& benches, std::chrono::milliseconds limit) {
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
      if (benches.open_ones().empty()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  TempFolder folder_;
  qirhost::HostOptions globals_ = engine_options();
  qirhost::web::WorkbenchOptions options_;
  qirhost::StopFlag stopping_;
};

TEST_F(DeviceBenchesTest, OpensEachDevicesOwnSessionOnceAndClosesItWhenIdle) {
  DeviceBenches benches(globals_, options_, {device(1), device(2)}, stopping_, 200ms);
  EXPECT_TRUE(benches.open_ones().empty()) << "nothing opens before a page asks";
  auto second = benches.open(1);
  EXPECT_EQ(second->workbench.identity("en")["tag"], "FT-0002");
  EXPECT_EQ(benches.open(1), second) << "one session per device";
  EXPECT_EQ(benches.open_ones(), std::vector<std::size_t>{1});

  // Held (a request under way): kept past the idle time.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(benches.open_ones(), std::vector<std::size_t>{1});
  std::weak_ptr<DeviceBenches::Bench> was = second;
  second.reset();
  EXPECT_TRUE(closed_within(benches, 2s));
  EXPECT_TRUE(was.expired()) << "its session ended with it";
  EXPECT_EQ(benches.open(1)->workbench.identity("en")["tag"], "FT-0002") << "and opens again when asked";
}

TEST_F(DeviceBenchesTest, AnswersADeviceNotListedOrNotReachedAndNothingOnceStopped) {
  qirhost::plant::DeviceRef gone = device(1);
  gone.link = "hart-ip://127.0.0.1:1";
  DeviceBenches benches(globals_, options_, {gone}, stopping_, 1s);
  const auto status_of = [&](std::size_t index) {
    try {
      benches.open(index);
    } catch (const RequestError& error) {
      return error.status();
    }
    return 200;
  };
  EXPECT_EQ(status_of(1), 404);
  EXPECT_EQ(status_of(0), 502);
  EXPECT_TRUE(benches.open_ones().empty());
  benches.stop();
  EXPECT_EQ(status_of(0), 409);
}

}  // namespace
}  // namespace qirtest
