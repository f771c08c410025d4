// The simulated device over each link: HART-IP on loopback and a serial line over a pseudo-terminal pair.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "hart/serial_link.h"
#include "hart/status.h"
#include "sim/serial_port.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Reading the primary variable, writing the damping and reading it back, through `channel`.
void read_write_read(HartChannel& channel, hart::ValueStore& values) {
  Exchange read = channel.exchange(1, values);
  // A failed ASSERT leaves only this function, not the test that called it.
  ASSERT_TRUE(read.outcome.answered) << read.error;
  EXPECT_EQ(read.outcome.response_code, 0);
  EXPECT_GT(host::to_double(values.get(L"flow_value")), 0);
  values.set(L"flow_damping_value", 2.5);
  Exchange write = channel.exchange(34, values);
  ASSERT_TRUE(write.outcome.answered) << write.error;
  EXPECT_EQ(write.outcome.response_code, 0);
  // The local copy is overwritten so that the 2.5 found at the end can only have come from the
  // device through command 15, not from the value set before the write.
  values.set(L"flow_damping_value", 0.0);
  ASSERT_EQ(channel.exchange(15, values).outcome.response_code, 0);
  EXPECT_EQ(host::to_double(values.get(L"flow_damping_value")), 2.5);
}

// The simulated device behind a HART-IP server, reached over TCP or UDP.
class HartIpTest : public SimTest, public ::testing::WithParamInterface<ip::Transport> {
 protected:
  // The default port 0 takes any free port; restart() passes a fixed one so that clients find the
  // new server where the old one was.
  static HartIpServerOptions server_options(std::uint16_t port = 0) {
    HartIpServerOptions o;
    o.port = port;
    o.min_inactivity_ms = 100;  // lets a test ask for a short timer
    return o;
  }
  std::unique_ptr<HartIpServer> start_server(HartIpServerOptions options) {
    auto started = std::make_unique<HartIpServer>(bench.device(), options);
    started->listen();
    started->start();
    return started;
  }
  std::unique_ptr<HartIpServer> server = start_server(server_options());
  // The server ends, and its sessions with it; another takes its port.
  void restart() {
    // The port must be read before the server is destroyed, and the old server must be gone before
    // the new one can listen on the same port.
    const std::uint16_t port = server->port();
    server.reset();
    server = start_server(server_options(port));
  }
  HartIpOptions client() {
    HartIpOptions o;
    // The port is read when this is called, so it must be called while a server exists. The
    // options stay valid across restart(), which keeps the port.
    o.port = server->port();
    o.transport = GetParam();
    o.timeout = std::chrono::milliseconds(2000);
    return o;
  }
  std::string where() const { return "127.0.0.1:" + std::to_string(server->port()); }
};

// Counts the session initiates a client sends.
void count_initiates(HartIpLink& link, const std::shared_ptr<int>& count) {
  // The tap holds its own copy of the shared pointer, so the counter lives as long as the link may
  // call it, even where the test's own pointer is destroyed before the link. The direction is
  // checked because the server's answer to an initiate carries the same message id.
  link.set_tap([count](bool from_client, ByteView message) {
    if (from_client && ip::parse_header(message).id == ip::kSessionInitiate) ++*count;
  });
}

TEST_P(HartIpTest, ReadsAndWritesOverASession) {
  HartIpLink link(client());
  HartChannel channel(*bench.codec, link);
  read_write_read(channel, bench.values());
  EXPECT_EQ(server->sessions(), 1);
  // The 30000 ms asked for by default are above the server's minimum and are granted unchanged.
  EXPECT_EQ(link.granted_inactivity_ms(), 30000u);
  EXPECT_TRUE(link.keep_alive());
  link.close();
}

TEST_P(HartIpTest, SilentDeviceTimesOutAndTheSessionGoesOn) {
  HartIpOptions options = client();
  options.timeout = std::chrono::milliseconds(200);
  HartIpLink link(options);
  auto initiates = std::make_shared<int>();
  count_initiates(link, initiates);
  HartChannel channel(*bench.codec, link);
  // This exchange opens the session while the device still answers, so the count of initiates
  // below starts from a working session.
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  bench.device().set_silent(1);
  Exchange silent = channel.exchange(1, bench.values());
  EXPECT_FALSE(silent.outcome.answered);
  // The channel makes one try and three retries by default; at 200 ms each, the exchange gives up
  // after about 0.8 seconds.
  EXPECT_EQ(silent.error, "no answer from " + where() + " to command 1 after 4 tries");
  bench.device().set_silent(1, false);
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  // Silence from the device must not be taken for a lost session: a link that reconnected after a
  // timeout would have sent a second initiate.
  EXPECT_EQ(*initiates, 1);  // the same session throughout
  EXPECT_EQ(server->sessions(), 1);
}

TEST_P(HartIpTest, LateAnswerToAnEarlierTryIsPassedOver) {
  HartIpOptions options = client();
  // With a 250 ms timeout and answers delayed by 300 ms, the first try gives up at 250 ms and its
  // answer arrives at about 300 ms, during the second try. That try ends at about 500 ms, so its
  // own answer can only arrive during the exchange of command 2.
  options.timeout = std::chrono::milliseconds(250);
  HartIpLink link(options);
  ChannelOptions twice;
  twice.retries = 1;
  HartChannel channel(*bench.codec, link, twice);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  // Each answer to command 1 comes 300 ms late: after its try gave up, during the next try or exchange.
  bench.device().set_delay(1, std::chrono::milliseconds(300));
  // The second try does see an answer to command 1, but one that belongs to the first try, so the
  // exchange still counts as unanswered.
  EXPECT_FALSE(channel.exchange(1, bench.values()).outcome.answered);
  Exchange next = channel.exchange(2, bench.values());
  ASSERT_TRUE(next.outcome.answered) << next.error;
  EXPECT_EQ(next.tries, 1);  // the late answers to command 1 were not taken for it
}

TEST_P(HartIpTest, IdleSessionIsKeptAliveByItsTimer) {
  HartIpOptions options = client();
  options.inactivity_ms = 300;
  HartIpLink link(options);
  auto initiates = std::make_shared<int>();
  count_initiates(link, initiates);
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);
  // The idle time below is measured against this value, so the test stops if the server granted
  // another timer.
  ASSERT_EQ(link.granted_inactivity_ms(), 300u);
  // Idle for three times the server's inactivity timer, as an engineer thinking at a prompt.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(server->sessions(), 1);
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  // A session that had expired and been silently reopened would also answer; the single initiate
  // shows that it was kept alive instead.
  EXPECT_EQ(*initiates, 1);
}

TEST_P(HartIpTest, ServerWithoutRoomSaysSo) {
  HartIpServerOptions o = server_options();
  o.max_sessions = 1;
  // A second server in front of the same device, with room for one session; the fixture's server
  // keeps running but is not used here.
  auto full = start_server(o);
  HartIpOptions options = client();
  options.port = full->port();
  // `first` must outlive the second exchange, since its session is what fills the server.
  HartIpLink first(options);
  HartChannel first_channel(*bench.codec, first);
  ASSERT_TRUE(first_channel.exchange(0, bench.values()).outcome.answered);
  HartIpLink second(options);
  HartChannel second_channel(*bench.codec, second);
  Exchange refused = second_channel.exchange(0, bench.values());
  EXPECT_FALSE(refused.outcome.answered);
  EXPECT_EQ(refused.error, "127.0.0.1:" + std::to_string(full->port()) + " has no room for another session");
  // Being refused a session is a definite answer, so the channel does not spend its retries on it.
  EXPECT_EQ(refused.tries, 1);
}

TEST_P(HartIpTest, HeldSessionIsReportedLostNotReplaced) {
  HartIpOptions options = client();
  options.timeout = std::chrono::milliseconds(300);
  HartIpLink link(options);
  link.allow_new_session(false);  // as a method run holds it
  HartChannel channel(*bench.codec, link);
  // Holding the link does not forbid the first session: this exchange opens one, and the hold then
  // applies to it.
  ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  restart();
  Exchange lost = channel.exchange(1, bench.values());
  EXPECT_FALSE(lost.outcome.answered);
  // Over TCP the closed connection tells; over UDP the new server does not know the session.
  EXPECT_EQ(lost.error, "the HART-IP session with " + where() + " was closed by the device");
  // The new server has seen no initiate, which shows that the link reported the loss without
  // opening another session behind the caller's back.
  EXPECT_EQ(server->sessions(), 0);
  // Once the hold is released, the same link opens a new session on the next exchange; it need not
  // be rebuilt.
  link.allow_new_session(true);
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  EXPECT_EQ(server->sessions(), 1);
}

// The device lost the session while the link was idle (its keep-alive found out), before a method run took
// hold of the link: the run holds the next session, and only a loss after that is reported.
TEST_P(HartIpTest, HoldTakenAfterAnIdleLossHoldsTheNextSession) {
  HartIpOptions options = client();
  options.timeout = std::chrono::milliseconds(300);
  // A short timer makes the keep-alive run soon after the restart, so the loss is noticed without
  // any exchange.
  options.inactivity_ms = 200;
  HartIpLink link(options);
  auto initiates = std::make_shared<int>();
  count_initiates(link, initiates);
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  restart();
  // A granted timer of 0 means that the link has no session. The loop polls for it for at most 50
  // times 20 ms, one second, and ends as soon as the loss is noticed.
  for (int i = 0; i < 50 && link.granted_inactivity_ms() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(link.granted_inactivity_ms(), 0u) << "the keep-alive did not find the session gone";
  link.allow_new_session(false);
  Exchange held = channel.exchange(1, bench.values());
  EXPECT_TRUE(held.outcome.answered) << held.error;
  // One initiate for the session lost while idle and one for its successor, opened although the
  // hold was already in force.
  EXPECT_EQ(*initiates, 2);
  restart();
  EXPECT_FALSE(channel.exchange(1, bench.values()).outcome.answered);
  // The session lost now was in use under the hold, so the exchange fails and no third initiate is
  // sent.
  EXPECT_EQ(*initiates, 2);
}

TEST_P(HartIpTest, LostSessionIsRenewedWithANotice) {
  HartIpLink link(client());
  std::vector<std::string> notices;
  link.set_notice([&](const std::string& text) { notices.push_back(text); });
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  restart();
  // By default the link may open a new session, so the caller gets an answer and learns of the
  // loss only through the notice.
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  EXPECT_EQ(server->sessions(), 1);
  // Comparing the whole list also checks that the notice is given exactly once.
  EXPECT_EQ(notices, std::vector<std::string>{"the HART-IP session with " + where() +
                                              " was closed by the device; a new session is opened"});
}

INSTANTIATE_TEST_SUITE_P(Transports, HartIpTest, ::testing::Values(ip::Transport::kTcp, ip::Transport::kUdp),
                         [](const ::testing::TestParamInfo<ip::Transport>& info) {
                           // The returned text becomes the suffix of the test name, so a failure
                           // shows the transport instead of an index.
                           return info.param == ip::Transport::kUdp ? "Udp" : "Tcp";
                         });

TEST(HartIpUnreachable, FailureNamesTheEndpoint) {
  std::uint16_t port = 0;  // a port just given up: nobody listens there
  {
    asio::io_context io;
    // Binding to port 0 gets a port that is free at this moment; the closing brace of the block
    // destroys the acceptor and releases it.
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = probe.local_endpoint().port();
  }
  const std::string where = "127.0.0.1:" + std::to_string(port);
  const Frame command0{FrameType::Request, Address::polling(0), {}, 0, {}};
  HartIpOptions tcp;
  tcp.port = port;
  HartIpLink refused(tcp);
  // The link connects when the first frame is sent, not in its constructor, so the refusal arrives
  // as a result instead of an exception.
  LinkResult result = refused.transact(command0);
  EXPECT_EQ(result.failure, LinkFailure::kLink);
  EXPECT_EQ(result.error, "cannot connect to " + where + ": connection refused");
  HartIpOptions udp = tcp;
  udp.transport = ip::Transport::kUdp;
  udp.timeout = std::chrono::milliseconds(100);
  udp.session_retries = 1;
  HartIpLink unanswered(udp);
  // UDP has no connection to be refused, so an absent server shows only as silence: one initiate
  // and one repeat, 100 ms each, make the two tries named in the message.
  EXPECT_EQ(unanswered.transact(command0).error,
            "no answer from " + where + " to the HART-IP session initiate after 2 tries");
}

TEST_F(SimTest, SessionDroppedByTheServerIsRenewed) {
  HartIpServerOptions o;
  o.port = 0;
  auto server = std::make_unique<HartIpServer>(bench.device(), o);
  server->listen();
  server->start();
  HartIpOptions client;
  client.port = server->port();
  HartIpLink link(client);
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  server.reset();  // the connection goes with the server
  // The replacement must listen on the port the link was given, because the link keeps its
  // endpoint.
  o.port = client.port;
  HartIpServer again(bench.device(), o);
  again.listen();
  again.start();
  // No notice handler is set on this link, so this also shows that renewal does not depend on one.
  EXPECT_TRUE(channel.exchange(1, bench.values()).outcome.answered);
  EXPECT_EQ(again.sessions(), 1);
}

TEST(HartIpUrl, Forms) {
  auto url = parse_hart_ip_url("hart-ip://127.0.0.1:5095");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 5095);
  // Without a port in the URL, the standard HART-IP port 5094 is used.
  EXPECT_EQ(parse_hart_ip_url("hart-ip://localhost")->port, 5094);
  EXPECT_FALSE(parse_hart_ip_url("hart-ip://"));
  // 99999 does not fit the 16 bits of a port number, whose largest value is 65535; the URL is
  // refused, not cut down to some other port.
  EXPECT_FALSE(parse_hart_ip_url("hart-ip://host:99999"));
  EXPECT_FALSE(parse_hart_ip_url("http://host:5094"));
  EXPECT_EQ(url->transport, ip::Transport::kTcp);
  auto udp = parse_hart_ip_url("hart-ip+udp://10.1.2.3:5096");
  ASSERT_TRUE(udp);
  EXPECT_EQ(udp->transport, ip::Transport::kUdp);
  EXPECT_EQ(udp->host, "10.1.2.3");
  EXPECT_EQ(udp->port, 5096);
  // TCP is what the plain scheme means; it has no spelling of its own.
  EXPECT_FALSE(parse_hart_ip_url("hart-ip+tcp://host:5094"));
  EXPECT_EQ(parse_serial_url("serial:/dev/ttyS0")->path, "/dev/ttyS0");
  EXPECT_FALSE(parse_serial_url("serial:"));
}

TEST_F(SerialTest, ReadsAndWritesOverThePseudoTerminal) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  read_write_read(channel, bench.values());
}

// The bytes that come back on the line for `request`, read off a second opening of the terminal.
Bytes raw_exchange(const std::string& path, const Bytes& request) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return {};
  Bytes got;
  // If the request cannot be written whole, nothing is waited for and the result is empty.
  if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    FrameDecoder decoder;
    bool complete = false;
    for (int i = 0; i < 100 && !complete; ++i) {  // at most ten seconds
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      std::uint8_t chunk[64];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) continue;
      // All bytes are kept as they came, preambles included, since callers count or skip those.
      // The decoder is fed the same bytes only to tell when a whole frame has arrived, which may
      // take several reads.
      got.insert(got.end(), chunk, chunk + n);
      decoder.feed(ByteView(chunk, static_cast<std::size_t>(n)));
      while (auto next = decoder.next()) complete = complete || std::holds_alternative<Frame>(*next);
    }
  }
  ::close(fd);
  // If no whole frame came in time, the caller gets the bytes received so far and has to check
  // them.
  return got;
}

TEST_F(SerialTest, DamagedRequestIsAnsweredWithACommunicationError) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  ASSERT_TRUE(channel.exchange(0, bench.values()).outcome.answered);  // learn the unique address
  Bytes request = encode_frame({FrameType::Request, channel.address(), {}, 1, {}}, 5);
  // The last byte is the checksum; one flipped bit makes it wrong while the address stays intact,
  // so the device still knows the request is meant for it.
  request.back() ^= 0x01;
  Bytes got = raw_exchange(pty.slave_path, request);
  // Preambles are 0xFF bytes, and the first other byte starts the frame. If nothing or only
  // preambles came, the search stops at the end, the parser gets an empty buffer, and the
  // assertion below reports the number of bytes.
  auto start = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
  auto reply = parse_frame(Bytes(start, got.end()));
  ASSERT_TRUE(std::holds_alternative<Frame>(reply)) << got.size() << " bytes";
  EXPECT_EQ(std::get<Frame>(reply).response_code(), kCommError | kChecksumError);
}

TEST_F(SerialTest, RepliesCarryThePreamblesCommand59Set) {
  SerialLink link(options());
  HartChannel channel(*bench.codec, link);
  bench.values().set(L"response_preambles", std::int32_t{12});
  ASSERT_EQ(channel.exchange(59, bench.values()).outcome.response_code, 0);
  Bytes got = raw_exchange(pty.slave_path, encode_frame({FrameType::Request, channel.address(), {}, 1, {}}, 5));
  auto start = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
  // The distance to the first byte that is not 0xFF is the number of preambles. The request was
  // sent with 5, so 12 shows that the reply follows the value written and not the request.
  EXPECT_EQ(start - got.begin(), 12);
}

TEST_F(SerialTest, NoDeviceAtTheAddressIsNoAnswer) {
  SerialOptions o = options();
  o.timeout = std::chrono::milliseconds(200);
  SerialLink link(o);
  // The frame goes straight to the link, without a channel and its retries, so the test waits for
  // one transaction with the 200 ms timeout.
  EXPECT_FALSE(link.transact({FrameType::Request, Address::polling(7), {}, 0, {}}).reply);
}

TEST(SerialLinkOpen, MissingLineIsNamed) {
  SerialOptions o;
  o.path = "/dev/no-such-line";
  try {
    SerialLink link(o);
    // Reached only if the constructor returned; the line is opened there, so a missing one must
    // throw at once and not wait for the first exchange.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/no-such-line"), std::string::npos);
  }
}

}  // namespace
}  // namespace simtest
