// Burst mode: the device sends the command 108 chose on its own once command 109 turned burst mode on, on
// the serial line between the master's requests and over HART-IP as publish messages to every session; the
// host takes burst frames as such and never for the answer to a request.
#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// The device bursts `command` after 108 and 109 went through `channel`.
void start_bursting(HartChannel& channel, hart::ValueStore& values, int command = 3) {
  values.set(L"burst_command_number", std::int32_t{command});
  ASSERT_EQ(channel.exchange(108, values).outcome.response_code, 0);
  values.set(L"burst_mode_select", std::int32_t{1});
  ASSERT_EQ(channel.exchange(109, values).outcome.response_code, 0);
}

TEST_F(SimTest, BurstsTheChosenCommandFromItsUniqueAddressOnlyWhileBurstModeIsOn) {
  ASSERT_EQ(rc(0), 0);
  EXPECT_FALSE(bench.device().burst());  // off from the factory
  start_bursting(*bench.channel, bench.values(), 1);
  auto first = bench.device().burst();
  auto second = bench.device().burst();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->type, FrameType::Burst);
  EXPECT_EQ(first->command, 1);
  EXPECT_TRUE(first->address.same_device(bench.device().unique_address()));
  EXPECT_TRUE(first->address.burst());
  EXPECT_NE(first->address.primary_master(), second->address.primary_master());  // each master gets its turn
  EXPECT_EQ(first->response_code(), 0);
  EXPECT_EQ(first->data().size(), 5u);  // command 1: unit and primary variable

  // Replies say the device bursts, and the host still takes them as replies.
  Exchange read = send(1);
  ASSERT_TRUE(read.outcome.answered) << read.error;

  set(L"burst_mode_select", std::int32_t{0});
  ASSERT_EQ(rc(109), 0);
  EXPECT_FALSE(bench.device().burst());
}

TEST_F(SimTest, BurstSettingsOutsideTheirChoicesAreRefused) {
  struct Case {
    int command;
    const wchar_t* variable;
    std::int32_t value;
  };
  for (const Case& c : {Case{108, L"burst_command_number", 4}, Case{108, L"burst_command_number", 0},
                        Case{109, L"burst_mode_select", 2}, Case{109, L"burst_mode_select", 250}}) {
    set(c.variable, c.value);
    EXPECT_EQ(rc(c.command), 2) << c.command << " with " << c.value;
  }
  EXPECT_FALSE(bench.device().burst());
}

TEST_F(SimTest, TheHostTakesABurstFrameOfItsDeviceAsTheReplyOfItsCommand) {
  start_bursting(*bench.channel, bench.values());
  later(10);
  auto burst = bench.device().burst();
  ASSERT_TRUE(burst);
  set(L"flow_totalisator", 0.0);
  Exchange taken = bench.channel->take_burst(*burst, bench.values());
  ASSERT_TRUE(taken.outcome.answered) << taken.error;
  EXPECT_GT(number(L"flow_totalisator"), 0);

  Frame other = *burst;
  other.address = Address::unique(0x11, 0x22, 0x333333);
  EXPECT_FALSE(bench.channel->take_burst(other, bench.values()).outcome.answered);
  Frame reply = *burst;
  reply.type = FrameType::Reply;
  EXPECT_FALSE(bench.channel->take_burst(reply, bench.values()).outcome.answered);
}

// The device on its side of a pseudo-terminal pair; bursts go by the wall clock.
class SerialBurstTest : public SerialTest {};

TEST_F(SerialBurstTest, BurstFramesComeBetweenTheRepliesAndAreNeverTakenForOne) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  start_bursting(channel, bench.values());
  // The host polls the very command the device bursts: only replies answer it.
  int bursts = 0;
  for (int round = 0; round < 3; ++round) {
    Exchange polled = channel.exchange(3, bench.values());
    ASSERT_TRUE(polled.outcome.answered) << polled.error;
    EXPECT_EQ(polled.tries, 1);
    auto burst = link.next_burst(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    ASSERT_TRUE(burst) << "round " << round;
    EXPECT_EQ(burst->type, FrameType::Burst);
    EXPECT_EQ(burst->command, 3);
    ++bursts;
  }
  EXPECT_EQ(bursts, 3);
  bench.values().set(L"burst_mode_select", std::int32_t{0});
  ASSERT_EQ(channel.exchange(109, bench.values()).outcome.response_code, 0);
  EXPECT_FALSE(link.next_burst(std::chrono::steady_clock::now() + std::chrono::milliseconds(1200)));
}

class HartIpBurstTest : public SimTest {
 protected:
  std::unique_ptr<HartIpServer> server = [this] {
    HartIpServerOptions options;
    options.port = 0;
    auto started = std::make_unique<HartIpServer>(bench.device(), options);
    started->listen();
    started->start();
    return started;
  }();
  HartIpOptions client(ip::Transport transport = ip::Transport::kTcp) {
    HartIpOptions o;
    o.port = server->port();
    o.transport = transport;
    return o;
  }
};

TEST_F(HartIpBurstTest, EverySessionGetsTheBurstFramesAsPublishMessages) {
  HartIpLink tcp(client()), udp(client(ip::Transport::kUdp));
  HartChannel channel(*bench.codec, tcp);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  ASSERT_TRUE(udp.transact({FrameType::Request, Address::polling(0), {}, 0, {}}).reply);
  start_bursting(channel, bench.values());
  for (HartIpLink* link : {&tcp, &udp}) {
    auto burst = link->next_burst(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    ASSERT_TRUE(burst) << link->describe();
    EXPECT_EQ(burst->command, 3);
    EXPECT_TRUE(burst->address.burst());
  }
  // A request in the middle of the bursts gets its own answer.
  for (int round = 0; round < 3; ++round) {
    Exchange polled = channel.exchange(3, bench.values());
    ASSERT_TRUE(polled.outcome.answered) << polled.error;
    EXPECT_EQ(polled.tries, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  bench.values().set(L"burst_mode_select", std::int32_t{0});
  ASSERT_EQ(channel.exchange(109, bench.values()).outcome.response_code, 0);
  // What was published before the device stopped may still be on its way.
  while (tcp.next_burst(std::chrono::steady_clock::now() + std::chrono::milliseconds(700))) {
  }
  EXPECT_FALSE(tcp.next_burst(std::chrono::steady_clock::now() + std::chrono::milliseconds(700)));
}

}  // namespace
}  // namespace simtest
