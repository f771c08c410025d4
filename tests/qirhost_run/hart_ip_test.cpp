// A D/A trim over HART-IP against `qirhost serve`: the whole calibration goes over the network and the
// device is out of fixed current mode afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

constexpr int kCurrentFixed = 0x08;  // device status bit: the loop current is fixed

TEST(HartIpRunTest, DacTrimOverHartIpCompletesAndLeavesFixedCurrentMode) {
  // Any free port on loopback; the server names its address on its first line. It is stopped below, and
  // ended by its time limit should the test fail before.
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 90);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));

  const ProgramRun run = qirhost({"run", "dac_trim", "--device", url, "--transcript", "--answer", "4.01", "--answer",
                                  "0", "--answer", "19.98", "--answer", "0"},
                                 60);
  server.stop();
  ASSERT_EQ(run.status, 0) << run.err;

  const auto events = events_of(run.out);
  std::vector<nlohmann::ordered_json> sends;
  for (const auto& e : events) {
    if (e["event"] == "send") sends.push_back(e);
  }
  // 40 at 4 mA, zero trim, 40 at 20 mA, gain trim, then 40 with level 0 from leave_fixed_current_mode.
  ASSERT_EQ(sends.size(), 5u) << run.out;
  const std::vector<int> commands = {40, 45, 40, 46, 40};
  for (std::size_t i = 0; i < sends.size(); ++i) {
    EXPECT_EQ(sends[i]["command"], commands[i]);
    EXPECT_EQ(sends[i]["response_code"], 0);
  }
  EXPECT_NE(sends[3]["device_status"].get<int>() & kCurrentFixed, 0);  // fixed during the trim
  EXPECT_EQ(sends[4]["device_status"].get<int>() & kCurrentFixed, 0);  // and no longer afterwards
  EXPECT_THAT(story_without_log(run.out),
              ::testing::IsSupersetOf({"method leave_fixed_current_mode (abort)",
                                       "acknowledge NOTE-Loop may be returned to automatic control", "end dac_trim"}));
}

}  // namespace
}  // namespace qirtest
