// The asynchronous link over a serial line to the simulated device on a pseudo-terminal, on the same loop
// as HART-IP links: answers, silence, a line that cannot be opened, bursts, a close.
#include "hart/serial_async_link.h"

#include <gtest/gtest.h>

#include "hart/hart_ip_async_link.h"
#include "tests/hart/async_fixture.h"
#include "tests/sim/sim_fixture.h"

namespace hart {
namespace {

using namespace std::chrono_literals;

// The simulated device on the far side of a pseudo-terminal (simtest::SerialTest), and a loop.
class SerialAsyncLinkTest : public simtest::SerialTest {
 protected:
  sim::Device& device() { return bench.device(); }
  TestLoop loop;
  Frame command(int number) { return request_to(device(), number); }
};

// A serial line and a HART-IP link on one loop, three requests queued on each: each answered in order.
TEST_F(SerialAsyncLinkTest, ALineAndAHartIpLinkShareOneLoop) {
  Served served(device());
  HartIpOptions ip_options;
  ip_options.port = served.port();
  SerialAsyncLink line(loop.io, options());
  HartIpAsyncLink network(loop.io, ip_options);
  std::vector<LinkResult> on_line, on_network;
  for (int number : {0, 1, 3}) {
    line.submit(command(number), [&on_line](LinkResult result) { on_line.push_back(std::move(result)); });
    network.submit(command(number), [&on_network](LinkResult result) { on_network.push_back(std::move(result)); });
  }
  ASSERT_TRUE(loop.run_until([&] { return on_line.size() == 3 && on_network.size() == 3; }));
  for (const auto* results : {&on_line, &on_network}) {
    expect_reply_to((*results)[0], 0);
    expect_reply_to((*results)[1], 1);
    expect_reply_to((*results)[2], 3);
  }
  EXPECT_EQ(line.describe(), "serial:" + pty.slave_path);
}

TEST_F(SerialAsyncLinkTest, ALineThatCannotBeOpenedIsALinkFailureNamingIt) {
  SerialOptions missing = options();
  missing.path = "/nonexistent/ttyHART";
  SerialAsyncLink line(loop.io, missing);
  LinkResult result = loop.ask(line, command(0));
  EXPECT_EQ(result.failure, LinkFailure::kLink);
  EXPECT_EQ(result.error, "cannot open /nonexistent/ttyHART: No such file or directory");
}

TEST_F(SerialAsyncLinkTest, CloseAnswersEveryWaitingRequestOnce) {
  SerialAsyncLink line(loop.io, options());
  std::vector<int> calls(3, 0);
  for (int i = 0; i < 3; ++i) {
    line.submit(command(0), [&calls, i](const LinkResult& result) {
      ++calls[i];
      EXPECT_EQ(result.failure, LinkFailure::kLink);
    });
  }
  line.close();
  loop.run_for(300ms);
  EXPECT_EQ(calls, std::vector<int>(3, 1));
  expect_reply_to(loop.ask(line, command(0)), 0);  // the line opens again
}

class SerialAsyncLinkWaits : public SerialAsyncLinkTest {};

TEST_F(SerialAsyncLinkWaits, ASilentDeviceTimesOutAndTheNextRequestIsAnswered) {
  SerialAsyncLink line(loop.io, options());
  device().set_silent(1);
  EXPECT_EQ(loop.ask(line, command(1), 200ms).failure, LinkFailure::kSilent);
  device().set_silent(1, false);
  expect_reply_to(loop.ask(line, command(1)), 1);
}

TEST_F(SerialAsyncLinkWaits, BurstFramesGoToTheHandlerBesideTheAnswers) {
  SerialAsyncLink line(loop.io, options());
  std::vector<Frame> bursts;
  line.set_burst_handler([&bursts](const Frame& frame) { bursts.push_back(frame); });
  device().set(L"burst_command_number", std::int32_t{3});
  device().set(L"burst_mode_select", std::int32_t{1});
  for (int round = 0; round < 3; ++round) {
    expect_reply_to(loop.ask(line, command(1)), 1);
    loop.run_for(600ms);
  }
  device().set(L"burst_mode_select", std::int32_t{0});
  ASSERT_FALSE(bursts.empty());
  for (const Frame& burst : bursts) EXPECT_EQ(burst.command, 3);
}

}  // namespace
}  // namespace hart
