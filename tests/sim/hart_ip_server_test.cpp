// The HART-IP server against malformed and unexpected messages, sent byte by byte from a plain socket.
#include "hart/hart_ip_server.h"

#include <cctype>
#include <tuple>

#include "hart/hart_ip_carrier.h"
#include "hart/status.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/hart_ip_clients.h"

namespace simtest {
namespace {

using qirtest::expect_answer;
using qirtest::RawClient;
using qirtest::RawDatagrams;

// Runs a server in front of the bench's simulated device and lets the tests talk to it through
// plain TCP and UDP clients. A test usually opens a session with an initiate, sends a frame from
// pdu() or a deliberately bad message, and checks the type, sequence number and status of the
// answer. The server and the bench share the device, so a setting made on bench.device() shows in
// the server's answers. With room for one session, a single client fills the server.
class ServerTest : public SimTest {
 protected:
  HartIpServerOptions options() {
    HartIpServerOptions o;
    // Port 0 lets the system pick a free port; the tests read the real one from server.port().
    o.port = 0;
    o.max_sessions = 1;
    // The shortest inactivity time granted: a request for 10 ms is raised to 100.
    o.min_inactivity_ms = 100;
    o.initiate_within = std::chrono::milliseconds(5000);
    return o;
  }
  HartIpServer server{bench.device(), options()};
  void SetUp() override {
    server.listen();
    server.start();
  }
  // A request without data. The unique address comes straight from the device, so no command 0 has
  // to be exchanged first.
  Bytes pdu(std::uint8_t command) {
    return encode_frame({FrameType::Request, bench.device().unique_address(), {}, command, {}});
  }
};

TEST_F(ServerTest, ListensOnLoopbackByDefault) { EXPECT_EQ(HartIpServerOptions{}.address, "127.0.0.1"); }

// The answer's frame is parsed as well, since the message status alone does not show which command
// the device answered.
TEST_F(ServerTest, SessionLifeCycle) {
  RawClient c(server.port());
  ASSERT_TRUE(c.connected());
  auto initiated = c.initiate(1);
  expect_answer(initiated, ip::kSessionInitiate, 1, ip::kSuccess);
  EXPECT_EQ(initiated->body, ip::encode_body({1, 30000}));
  c.send(1, ip::kTokenPassing, 2, pdu(1));
  auto reply = c.receive();
  expect_answer(reply, ip::kTokenPassing, 2, ip::kSuccess);
  auto frame = parse_frame(reply->body);
  ASSERT_TRUE(std::holds_alternative<Frame>(frame));
  EXPECT_EQ(std::get<Frame>(frame).command, 1);
  c.send(1, ip::kKeepAlive, 3);
  expect_answer(c.receive(), ip::kKeepAlive, 3, ip::kSuccess);
  c.send(1, ip::kSessionClose, 4);
  expect_answer(c.receive(), ip::kSessionClose, 4, ip::kSuccess);
  EXPECT_TRUE(c.closed_by_server());
}

// UDP has no connection whose end could be checked, so sessions() shows the session come and go.
TEST_F(ServerTest, SessionLifeCycleOverUdp) {
  RawDatagrams c(server.port());
  c.send(ip::kTokenPassing, 1, pdu(1));
  expect_answer(c.receive(), ip::kTokenPassing, 1, ip::kAccessRestricted);  // no session yet
  c.send(ip::kSessionInitiate, 2, ip::encode_body({1, 30000}));
  expect_answer(c.receive(), ip::kSessionInitiate, 2, ip::kSuccess);
  EXPECT_EQ(server.sessions(), 1);
  c.send(ip::kTokenPassing, 3, pdu(1));
  auto reply = c.receive();
  expect_answer(reply, ip::kTokenPassing, 3, ip::kSuccess);
  EXPECT_EQ(std::get<Frame>(parse_frame(reply->body)).command, 1);
  c.send(ip::kKeepAlive, 4);
  expect_answer(c.receive(), ip::kKeepAlive, 4, ip::kSuccess);
  c.send(ip::kSessionClose, 5);
  expect_answer(c.receive(), ip::kSessionClose, 5, ip::kSuccess);
  EXPECT_EQ(server.sessions(), 0);
  c.send(ip::kKeepAlive, 6);
  expect_answer(c.receive(), ip::kKeepAlive, 6, ip::kAccessRestricted);  // the session is forgotten
}

TEST_F(ServerTest, UdpAndTcpSessionsShareTheRoom) {
  RawClient over_tcp(server.port());
  expect_answer(over_tcp.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  RawDatagrams over_udp(server.port());
  over_udp.send(ip::kSessionInitiate, 1, ip::encode_body({1, 30000}));
  expect_answer(over_udp.receive(), ip::kSessionInitiate, 1, ip::kSessionsInUse);
}

TEST_F(ServerTest, InactiveUdpSessionIsForgotten) {
  RawDatagrams c(server.port());
  c.send(ip::kSessionInitiate, 1, ip::encode_body({1, 100}));
  expect_answer(c.receive(), ip::kSessionInitiate, 1, ip::kSuccess);
  // The wait of 400 ms outlasts the 100 ms timer, so it covers both the expiry and the silence
  // after it.
  EXPECT_FALSE(c.receive(400));  // the server sends nothing when it forgets the session
  EXPECT_EQ(server.sessions(), 0);
}

TEST_F(ServerTest, TimerOutsideTheLimitsIsAdjusted) {
  RawClient c(server.port());
  auto initiated = c.initiate(1, 10);
  expect_answer(initiated, ip::kSessionInitiate, 1, ip::kTimerAdjusted);
  EXPECT_EQ(ip::parse_session_initiate(initiated->body)->inactivity_ms, 100u);
}

TEST_F(ServerTest, InactiveSessionIsClosed) {
  RawClient c(server.port());
  expect_answer(c.initiate(1, 100), ip::kSessionInitiate, 1, ip::kSuccess);
  EXPECT_TRUE(c.closed_by_server());
  EXPECT_EQ(server.sessions(), 0);
}

// One message and the status its answer must carry. With session_first a session is opened
// beforehand, so that the message fails for its own fault and not for the lack of a session.
struct Malformed {
  const char* what;
  std::uint8_t version;
  std::uint8_t id;
  Bytes body;
  bool session_first;
  std::uint8_t status;
};

class MalformedMessage : public ServerTest, public ::testing::WithParamInterface<std::tuple<Malformed, ip::Transport>> {
 protected:
  // Serves both client types, which share the calls used here. The answer must carry the id that
  // was sent, even the unknown 9. The last keep-alive checks merely that an answer comes, because
  // its status depends on the case: without a session it is refused.
  template <class Client>
  void expect_error_answer(Client& c, const Malformed& m) {
    if (m.session_first) expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
    c.send(m.version, m.id, 7, m.body);
    expect_answer(c.receive(), m.id, 7, m.status);
    c.send(1, ip::kKeepAlive, 8);  // still served
    ASSERT_TRUE(c.receive());
  }
};

TEST_P(MalformedMessage, GetsTheErrorAnswerAndTheClientIsStillServed) {
  const auto& [m, transport] = GetParam();
  if (transport == ip::Transport::kTcp) {
    RawClient c(server.port());
    expect_error_answer(c, m);
  } else {
    RawDatagrams c(server.port());
    expect_error_answer(c, m);
    // Over UDP a client without a session holds no place: only the initiate gives it one.
    EXPECT_EQ(server.connections(), m.session_first ? 1 : 0);
  }
}

// In the row with master type 7 the other four bytes, 0x00007530, are an acceptable timer of 30000
// ms, so the type alone is wrong. The frame sent before a session is whole, its check byte being
// 0x02 xor 0x80 = 0x82, so the missing session is what gets it refused.
const Malformed kMalformed[] = {
    {"version 2", 2, ip::kKeepAlive, {}, true, ip::kVersionNotSupported},
    {"unknown message id", 1, 9, {}, true, ip::kInvalidSelection},
    {"initiate body too short", 1, ip::kSessionInitiate, {0x01, 0x00}, false, ip::kTooFewBytes},
    {"master type 7", 1, ip::kSessionInitiate, {0x07, 0x00, 0x00, 0x75, 0x30}, false, ip::kInvalidSelection},
    {"frame before a session", 1, ip::kTokenPassing, {0x02, 0x80, 0x00, 0x00, 0x82}, false, ip::kAccessRestricted},
    {"keep alive before a session", 1, ip::kKeepAlive, {}, false, ip::kAccessRestricted},
    {"token-passing message without a frame", 1, ip::kTokenPassing, {}, true, ip::kTooFewBytes},
    {"frame cut short", 1, ip::kTokenPassing, {0x82, 0xBE, 0x52}, true, ip::kTooFewBytes},
};

INSTANTIATE_TEST_SUITE_P(Answers, MalformedMessage,
                         ::testing::Combine(::testing::ValuesIn(kMalformed),
                                            ::testing::Values(ip::Transport::kTcp, ip::Transport::kUdp)),
                         [](const auto& info) {
                           std::string name = std::get<1>(info.param) == ip::Transport::kTcp ? "Tcp_" : "Udp_";
                           // A test name may hold letters, digits and underscores, so other
                           // characters become underscores: "version 2" over TCP gives
                           // Tcp_version_2.
                           for (const char* c = std::get<0>(info.param).what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(ServerTest, DamagedFrameIsAnsweredByTheDevice) {
  RawClient c(server.port());
  expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  Bytes frame = pdu(1);
  // Spoils the check byte alone. The message status is still success, because the server passes
  // the frame on; the fault shows in the response code of the device's reply.
  frame.back() ^= 0x33;
  c.send(1, ip::kTokenPassing, 2, frame);
  auto reply = c.receive();
  expect_answer(reply, ip::kTokenPassing, 2, ip::kSuccess);
  EXPECT_EQ(std::get<Frame>(parse_frame(reply->body)).response_code(), kCommError | kChecksumError);
}

TEST_F(ServerTest, OversizedMessageIsSkippedWithANak) {
  RawClient c(server.port());
  expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  c.send(1, ip::kTokenPassing, 2, Bytes(4000, 0xFF));
  auto nak = c.receive();
  ASSERT_TRUE(nak);
  EXPECT_EQ(nak->header.type, ip::kNak);
  EXPECT_EQ(nak->header.sequence, 2);
  // This is answered only if the server has read past all 4000 bytes; any left over would be taken
  // for the header of the next message.
  c.send(1, ip::kTokenPassing, 3, pdu(1));
  expect_answer(c.receive(), ip::kTokenPassing, 3, ip::kSuccess);
}

TEST_F(ServerTest, LengthShorterThanTheHeaderClosesTheConnection) {
  RawClient c(server.port());
  expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  // The last two bytes give a total length of 4, less than the 8 bytes of the header itself. The
  // start of the next message in the stream is then unknown, so the connection cannot go on.
  c.send(Bytes{1, 0, ip::kKeepAlive, 0, 0, 2, 0, 4});
  auto nak = c.receive();
  ASSERT_TRUE(nak);
  EXPECT_EQ(nak->header.type, ip::kNak);
  EXPECT_TRUE(c.closed_by_server());
}

TEST_F(ServerTest, SecondSessionIsRefusedWhenAllAreTaken) {
  RawClient first(server.port());
  expect_answer(first.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  RawClient second(server.port());
  expect_answer(second.initiate(1), ip::kSessionInitiate, 1, ip::kSessionsInUse);
  EXPECT_TRUE(second.closed_by_server());
}

TEST_F(ServerTest, LateDeviceAnswerKeepsTheOrder) {
  bench.device().set_delay(1, std::chrono::milliseconds(50));
  RawClient c(server.port());
  expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  c.send(1, ip::kTokenPassing, 2, pdu(1));
  // Sent without waiting for the first answer: the keep-alive needs nothing from the device and
  // could overtake the reply that is held back for 50 ms.
  c.send(1, ip::kKeepAlive, 3);
  expect_answer(c.receive(), ip::kTokenPassing, 2, ip::kSuccess);
  expect_answer(c.receive(), ip::kKeepAlive, 3, ip::kSuccess);
}

}  // namespace
}  // namespace simtest
