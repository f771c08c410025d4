// qirhost trend --burst: burst mode on for the trend, each sample a burst frame of command 3 and no request
// for it, on the simulated device's own time in process and on the wall clock over a served device's
// HART-IP and serial line; burst mode off again however the trend ends, Ctrl-C included. And the served
// device's replies and burst frames taking turns on each line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace burst_trend {

using ::testing::ElementsAre;

const std::string kTrendHeader = "time,flow_value,flow_analog_value,flow_totalisator";

std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The seconds part of a CSV time (SS.mmm).
double seconds_of(const std::string& line) { return std::stod(line.substr(17, 6)); }

struct Traffic {
  std::vector<int> requests;  // the commands the host sent, in order
  int bursts = 0;             // burst frames of command 3 the host received
};

Traffic traffic_in(const std::filesystem::path& capture) {
  Traffic traffic;
  for (const auto& captured : hart::frames_in_capture(capture)) {
    if (captured.frame.type == hart::FrameType::Request) traffic.requests.push_back(captured.frame.command);
    if (captured.frame.type == hart::FrameType::Burst && captured.frame.command == 3) ++traffic.bursts;
  }
  return traffic;
}

// The device behind `link` bursts no more: its reply to command 0 does not carry the burst bit, and no
// burst frame comes for more than two burst periods.
void expect_not_bursting(hart::Link& link) {
  hart::LinkResult identity = link.transact({hart::FrameType::Request, hart::Address::polling(0), {}, 0, {}});
  ASSERT_TRUE(identity.reply) << link.describe() << ": " << identity.error;
  EXPECT_FALSE(identity.reply->address.burst()) << link.describe();
  EXPECT_FALSE(link.next_burst(std::chrono::steady_clock::now() + std::chrono::milliseconds(1200))) << link.describe();
}

std::unique_ptr<hart::Link> link_to(const std::string& device) {
  if (auto serial = hart::parse_serial_url(device)) return std::make_unique<hart::SerialLink>(*serial);
  return std::make_unique<hart::HartIpLink>(*hart::parse_hart_ip_url(device));
}

class TrendBurstTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
  TempFolder folder_;
};

TEST_F(TrendBurstTest, TheSimulatedDeviceBurstsByItsOwnClockAndNothingIsPolled) {
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run =
      qirhost({"trend", "--burst", "--interval", "1", "--duration", "5", "--no-history", "--pcap", path("burst.pcap")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));  // no wall time
  const auto lines = csv_lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], kTrendHeader);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const double apart = seconds_of(lines[i]) - seconds_of(lines[i - 1]);
    EXPECT_NEAR(apart < 0 ? apart + 60 : apart, 1.0, 1e-3) << lines[i];
  }
  // Command 0, the burst command and burst mode on; the samples from bursts; burst mode off.
  const Traffic traffic = traffic_in(path("burst.pcap"));
  EXPECT_THAT(traffic.requests, ElementsAre(0, 108, 109, 109));
  EXPECT_GE(traffic.bursts, 5);
}

TEST_F(TrendBurstTest, AMenuThatCommandThreeDoesNotCarryIsRefusedBeforeBurstModeIsTouched) {
  const ProgramRun run =
      qirhost({"trend", "menu_Header", "--burst", "--duration", "2", "--no-history", "--pcap", path("h.pcap")});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, ::testing::HasSubstr("burst frames of command 3 do not carry"));
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(traffic_in(path("h.pcap")).requests, ElementsAre(0));
}

// A served device over its HART-IP address or its serial line (the parameter: true for the line).
class ServedBurstTest : public TrendBurstTest, public ::testing::WithParamInterface<bool> {
 protected:
  Served served{/*pty=*/true};
  std::string device() const { return GetParam() ? served.serial : served.url; }
};

TEST_P(ServedBurstTest, IsSampledFromItsBurstsAndLeftNotBursting) {
  const std::string capture = path("served.pcap");
  const ProgramRun run = qirhost({"trend", "--burst", "--device", device(), "--interval", "0.5", "--duration", "1.5",
                                  "--no-history", "--pcap", capture});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = csv_lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], kTrendHeader);
  const Traffic traffic = traffic_in(capture);
  EXPECT_THAT(traffic.requests, ElementsAre(0, 108, 109, 109));
  EXPECT_GE(traffic.bursts, 3);
  expect_not_bursting(*link_to(device()));
}

// Requests of the command the device bursts, on the line among its bursts: each gets its reply.
TEST_P(ServedBurstTest, RepliesAndBurstFramesTakeTurnsOnTheLine) {
  auto link = link_to(device());
  hart::LinkResult identity = link->transact({hart::FrameType::Request, hart::Address::polling(0), {}, 0, {}});
  ASSERT_TRUE(identity.reply) << identity.error;
  const auto data = identity.reply->data();
  ASSERT_GE(data.size(), 12u);
  const hart::Address unique =
      hart::Address::unique(data[1], data[2], static_cast<std::uint32_t>(data[9] << 16 | data[10] << 8 | data[11]));
  auto send = [&](std::uint8_t command, hart::Bytes request_data) {
    return link->transact({hart::FrameType::Request, unique, {}, command, std::move(request_data)});
  };
  ASSERT_TRUE(send(108, {3}).reply);
  ASSERT_TRUE(send(109, {1}).reply);
  for (int round = 0; round < 3; ++round) {
    hart::LinkResult polled = send(3, {});
    ASSERT_TRUE(polled.reply) << polled.error;
    EXPECT_EQ(polled.reply->type, hart::FrameType::Reply);
    EXPECT_TRUE(polled.reply->address.same_device(unique) && polled.reply->address.burst());
    auto burst = link->next_burst(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    ASSERT_TRUE(burst) << "round " << round;
    EXPECT_EQ(burst->type, hart::FrameType::Burst);
    EXPECT_EQ(burst->command, 3);
    EXPECT_EQ(burst->counted.size(), polled.reply->counted.size());
  }
  ASSERT_TRUE(send(109, {0}).reply);
}

TEST_P(ServedBurstTest, CtrlCTurnsBurstModeOffBeforeTheTrendEnds) {
  InteractiveProgram trend(
      qirhost_command({"trend", "--burst", "--device", device(), "--interval", "0.2", "--no-history"}), 30);
  ASSERT_TRUE(trend.wait_for_out(kTrendHeader + "\n"));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(trend.wait_for_out("Z,"));  // samples from the bursts
  trend.signal(SIGINT);
  const ProgramRun run = trend.finish();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_FALSE(run.killed);
  expect_not_bursting(*link_to(device()));
}

INSTANTIATE_TEST_SUITE_P(Links, ServedBurstTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "SerialLine" : "HartIp";
});

TEST_F(TrendBurstTest, ADeviceThatDoesNotBurstEndsTheTrend) {
  // The device takes burst mode on but never bursts: command 109 is answered, nothing else happens.
  const ProgramRun run = qirhost({"trend", "--burst", "--duration", "60", "--no-history", "--sim-fault", "109=keep"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, ::testing::HasSubstr("no burst frame from the device"));
  EXPECT_EQ(csv_lines(run.out).size(), 1u) << run.out;
}

}  // namespace burst_trend
}  // namespace qirtest
