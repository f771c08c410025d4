// `qirhost serve` under clients that hold on to it: an idle session that asked for an hour, a client
// stopped mid-message, one that floods requests and never reads, and connections beyond the server's
// room; and with a standard error nobody reads, which a client's damaged frames fill with notes. A signal
// must still end it at once, and an ordinary read must be served. Stray datagrams from many ports must
// leave reads over UDP and TCP served. The tests record the server's resident memory and the connections
// it held and refused.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/hart_ip_clients.h"
#include "tests/support/process_memory.h"
#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

std::uint16_t port_of(const std::string& url) {  // hart-ip://127.0.0.1:PORT
  const auto colon = url.rfind(':');
  return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

const hart::Bytes kCommand0{0x02, 0x80, 0x00, 0x00, 0x82};  // to polling address 0
const hart::Bytes kCommand0Damaged{0x02, 0x80, 0x00, 0x00, 0x83};

hart::Bytes command_0_requests(int count, const hart::Bytes& frame = kCommand0) {
  hart::Bytes all;
  for (int i = 0; i < count; ++i) {
    hart::Bytes one = hart::ip::encode(
        {{1, hart::ip::kRequest, hart::ip::kTokenPassing, 0, static_cast<std::uint16_t>(i + 2), 0}, frame});
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

struct StopSignal {
  const char* name;
  int number;
};

class ServeUnderAbuse : public ::testing::TestWithParam<StopSignal> {};

TEST_P(ServeUnderAbuse, EndsAtOnceOnASignalWhateverItsClientsDo) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 20);
  const std::uint16_t port = port_of(server.read_line());
  ASSERT_NE(port, 0);
  RecordProperty("vmrss_kib_before", static_cast<int>(resident_kib(server.pid())));

  RawClient idle(port);
  auto granted = idle.initiate(1, 3600000);
  expect_answer(granted, hart::ip::kSessionInitiate, 1, hart::ip::kTimerAdjusted);
  ASSERT_TRUE(granted);
  EXPECT_EQ(hart::ip::parse_session_initiate(granted->body)->inactivity_ms, 120000u);

  RawClient mid_message(port);
  mid_message.send(hart::Bytes{1, hart::ip::kRequest, hart::ip::kSessionInitiate, 0});  // half a header

  RawClient flooder(port, 4096);
  expect_answer(flooder.initiate(1), hart::ip::kSessionInitiate, 1, hart::ip::kSuccess);
  bool flooder_dropped = false;
  const std::size_t flooded =
      flooder.flood(command_0_requests(100), 16u << 20, std::chrono::seconds(5), flooder_dropped);
  RecordProperty("flood_bytes_written", static_cast<int>(flooded));
  EXPECT_TRUE(flooder_dropped) << flooded << " bytes of requests written, the connection still open";

  // As many more connections as the server has room for in all, none of which opens a session: the two
  // beyond the room take the places of those waiting longest for a session, the client mid-message and the
  // first of the crowd.
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < 16; ++i) crowd.push_back(std::make_unique<RawClient>(port));
  EXPECT_TRUE(mid_message.closed_in_order());
  // Those that gave way are closed within moments; the rounds end when one was, and the last looks again
  // at all.
  std::vector<bool> closed(crowd.size(), false);
  int refused = 0;
  for (int round = 0; round < 20 && refused < 1; ++round) {
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (closed[i] || !crowd[i]->closed_in_order(std::chrono::milliseconds(5))) continue;
      closed[i] = true;
      ++refused;
    }
  }
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    if (!closed[i] && crowd[i]->closed_by_server(std::chrono::milliseconds(10))) ++refused;
  }
  RecordProperty("crowd_held", 16 - refused);
  RecordProperty("crowd_refused", refused);
  EXPECT_EQ(16 - refused, 15);  // beside the idle session
  EXPECT_TRUE(closed[0]);
  RecordProperty("vmrss_kib_loaded", static_cast<int>(resident_kib(server.pid())));

  const auto signalled = std::chrono::steady_clock::now();
  const int status = server.stop(GetParam().number);
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, std::chrono::seconds(3));  // a second as a rule; the bound leaves room for a busy machine
  RecordProperty("stop_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  BackgroundProgram fresh(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 20);
  const std::string url = fresh.read_line();
  const ProgramRun read = qirhost({"read", "tag", "--device", url});
  EXPECT_EQ(read.status, 0) << read.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, ServeUnderAbuse,
                         ::testing::Values(StopSignal{"Terminate", SIGTERM}, StopSignal{"Interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServeWithUnreadErrors, GoesOnServingAndEndsOnASignal) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  ::fcntl(err[1], F_SETPIPE_SZ, 4096);  // full after some fifty notes
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 20, err[1]);
  ::close(err[1]);
  const std::string url = server.read_line();
  const std::uint16_t port = port_of(url);
  ASSERT_NE(port, 0);
  RecordProperty("vmrss_kib_before", static_cast<int>(resident_kib(server.pid())));

  // A thousand damaged frames, a note each; the client reads every answer, so keeps its connection.
  RawClient damaging(port);
  expect_answer(damaging.initiate(1), hart::ip::kSessionInitiate, 1, hart::ip::kSuccess);
  int answered = 0;
  for (int batch = 0; batch < 20; ++batch) {
    damaging.send(command_0_requests(50, kCommand0Damaged));
    for (int i = 0; i < 50 && damaging.receive(); ++i) ++answered;
  }
  EXPECT_EQ(answered, 1000);

  const ProgramRun read = qirhost({"read", "tag", "--device", url});
  EXPECT_EQ(read.status, 0) << read.err;
  RecordProperty("vmrss_kib_loaded", static_cast<int>(resident_kib(server.pid())));

  const auto signalled = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
  ::close(err[0]);
}

// Stray datagrams from a hundred ports, a thousand a second, and as many TCP connections as the server has
// places, none of which opens a session, while hosts read the served device over UDP and over TCP: the
// strays take no place, the idle connections give theirs way, and both reads succeed.
TEST(ServeUnderStrayDatagrams, ReadsOverUdpAndTcpSucceed) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 30);
  const std::string url = server.read_line();
  const std::uint16_t port = port_of(url);
  ASSERT_NE(port, 0);
  RecordProperty("vmrss_kib_before", static_cast<int>(resident_kib(server.pid())));

  StrayFlood flood(port, 100, 1000, 4000, std::chrono::seconds(4));
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<RawClient>(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // far more ports than the server has places
  for (const std::string scheme : {"hart-ip+udp", "hart-ip"}) {
    const std::string device = scheme + url.substr(std::string("hart-ip").size());
    const ProgramRun read = qirhost({"read", "flow_value", "--device", device});
    EXPECT_EQ(read.status, 0) << device << ": " << read.err;
    EXPECT_THAT(read.out, ::testing::HasSubstr("(flow_value): ")) << device;
  }
  RecordProperty("strays_sent", flood.stop());
  RecordProperty("vmrss_kib_loaded", static_cast<int>(resident_kib(server.pid())));
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace qirtest
