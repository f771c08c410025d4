// The HART-IP server against clients that hold what it has: idle sessions, connections beyond its room,
// connections without a session, a client that never reads, a client that floods a late device, stray
// datagrams from many ports, and the process running out of file descriptors. After each, an ordinary host
// must still be served over TCP and over UDP. The tests record the process's resident memory before and
// after (the server runs inside it).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/hart_ip_clients.h"
#include "tests/support/process_memory.h"

namespace simtest {
namespace {

// Lowers the process's descriptor limit for the test's length.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

int highest_open_descriptor() {
  int highest = 0;
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  return highest;
}

TEST_F(SimTest, ServerGoesOnAcceptingAfterTheDescriptorsRanOut) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIR_UNDER_SANITIZERS)
  // The sanitizers' own checks open descriptors (a pipe to probe memory) and fail with none left.
  GTEST_SKIP() << "runs without the sanitizers only";
#endif
  HartIpServerOptions o;
  o.port = 0;
  HartIpServer server(bench.device(), o);
  server.listen();
  server.start();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> clients, filler;
  for (int i = 0; i < 5; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM, 0));
  {
    // Every descriptor the process may have taken: the clients' connections reach the server, whose
    // accepts then find no descriptor left.
    DescriptorLimit limit(static_cast<rlim_t>(highest_open_descriptor() + 1));
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) filler.push_back(fd);
    for (int fd : clients) ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : filler) ::close(fd);
  }
  for (int fd : clients) ::close(fd);

  HartIpOptions client;
  client.port = server.port();
  HartIpLink link(client);
  HartChannel channel(*bench.codec, link);
  Exchange read = channel.exchange(0, bench.values());
  EXPECT_TRUE(read.outcome.answered) << read.error;
  link.close();
  server.stop();
}

using qirtest::expect_answer;
using qirtest::RawClient;
using qirtest::RawDatagrams;

class ServerLimitsTest : public SimTest {
 protected:
  HartIpServerOptions options = [] {
    HartIpServerOptions o;
    o.port = 0;
    return o;
  }();
  std::unique_ptr<HartIpServer> server;

  // Serves with `options`, recording the memory before the test's clients come.
  void serve() {
    server = std::make_unique<HartIpServer>(bench.device(), options);
    server->listen();
    server->start();
    RecordProperty("vmrss_kib_before", static_cast<int>(qirtest::resident_kib()));
  }
  void TearDown() override {
    if (!server) return;
    RecordProperty("vmrss_kib_after", static_cast<int>(qirtest::resident_kib()));
    server->stop();
  }
  std::uint16_t port() const { return server->port(); }
  Bytes pdu(std::uint8_t command) {
    return encode_frame({FrameType::Request, bench.device().unique_address(), {}, command, {}});
  }
  Bytes requests(std::uint8_t command, int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) {
      Bytes one =
          ip::encode({{1, ip::kRequest, ip::kTokenPassing, 0, static_cast<std::uint16_t>(i + 2), 0}, pdu(command)});
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  }
  // True once the server serves `count` connections, within five seconds.
  bool connections_become(int count) {
    for (int i = 0; i < 500 && server->connections() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server->connections() == count;
  }
  HartIpOptions client(ip::Transport transport) {
    HartIpOptions o;
    o.port = port();
    o.transport = transport;
    return o;
  }
  // What every abuse must leave possible: an ordinary host's exchange on a session of its own, over
  // either transport.
  void expect_ordinary_read() {
    for (auto transport : {ip::Transport::kTcp, ip::Transport::kUdp}) {
      HartIpLink link(client(transport));
      HartChannel channel(*bench.codec, link);
      Exchange read = channel.exchange(0, bench.values());
      EXPECT_TRUE(read.outcome.answered) << link.describe() << ": " << read.error;
      link.close();
    }
  }
};

TEST_F(ServerLimitsTest, AnHourAskedForIsCutToTwoMinutesByDefault) {
  serve();
  RawClient c(port());
  auto answer = c.initiate(1, 3600000);
  expect_answer(answer, ip::kSessionInitiate, 1, ip::kTimerAdjusted);
  EXPECT_EQ(ip::parse_session_initiate(answer->body)->inactivity_ms, 120000u);
  expect_ordinary_read();
}

// Half the sessions over TCP, the rest taken by a flood of initiates from many UDP ports: the flood fills
// the room, as any sessions would, and its places come free when the sessions' time runs out.
TEST_F(ServerLimitsTest, IdleSessionsThatAskedForAnHourFreeTheirPlacesAtTheServersBound) {
  options.max_inactivity_ms = 300;
  serve();
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < options.max_sessions / 2; ++i) {
    idle.push_back(std::make_unique<RawClient>(port()));
    auto answer = idle.back()->initiate(1, 3600000);
    expect_answer(answer, ip::kSessionInitiate, 1, ip::kTimerAdjusted);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ip::parse_session_initiate(answer->body)->inactivity_ms, 300u);
  }
  int granted = 0;
  for (int i = 0; i < 50; ++i) {
    RawDatagrams flooder(port());
    auto answer = flooder.initiate(1, 3600000);
    ASSERT_TRUE(answer);
    if (answer->header.status == ip::kTimerAdjusted) {
      ++granted;
    } else {
      EXPECT_EQ(answer->header.status, ip::kSessionsInUse);
    }
  }
  EXPECT_EQ(granted, options.max_sessions - options.max_sessions / 2);
  EXPECT_EQ(server->connections(), options.max_sessions);
  {
    RawClient locked_out(port());
    expect_answer(locked_out.initiate(1), ip::kSessionInitiate, 1, ip::kSessionsInUse);
    RawDatagrams locked_out_over_udp(port());
    expect_answer(locked_out_over_udp.initiate(1), ip::kSessionInitiate, 1, ip::kSessionsInUse);
  }
  for (auto& client : idle) EXPECT_TRUE(client->closed_in_order());
  EXPECT_TRUE(connections_become(0));
  EXPECT_EQ(server->sessions(), 0);
  expect_ordinary_read();
}

// Connections that never open a session give their places to newcomers, the one waiting longest first;
// only when every place holds a session is a newcomer closed at once.
TEST_F(ServerLimitsTest, ConnectionsWithoutASessionGiveWayAndAConnectionBeyondFullSessionsIsClosedAtOnce) {
  options.max_connections = 3;
  serve();
  RawClient with_session(port());
  expect_answer(with_session.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  RawClient idle(port());
  ASSERT_TRUE(connections_become(2));
  RawClient other_idle(port());
  ASSERT_TRUE(connections_become(3));

  RawClient newcomer(port());
  EXPECT_TRUE(idle.closed_in_order());
  expect_answer(newcomer.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  RawDatagrams newcomer_over_udp(port());
  expect_answer(newcomer_over_udp.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  EXPECT_TRUE(other_idle.closed_in_order());
  EXPECT_EQ(server->connections(), 3);

  RawClient refused(port());
  EXPECT_TRUE(refused.connected());  // the system took it; the server closes it
  EXPECT_TRUE(refused.closed_in_order());
  RawDatagrams refused_over_udp(port());
  expect_answer(refused_over_udp.initiate(1), ip::kSessionInitiate, 1, ip::kSessionsInUse);
  RecordProperty("connections_held", server->connections());
  EXPECT_EQ(server->connections(), 3);

  with_session.send(1, ip::kTokenPassing, 2, pdu(0));
  expect_answer(with_session.receive(), ip::kTokenPassing, 2, ip::kSuccess);
  newcomer.send(1, ip::kSessionClose, 2);  // a place comes free, and a host takes it
  ASSERT_TRUE(connections_become(2));
  expect_ordinary_read();
}

TEST_F(ServerLimitsTest, KeepAlivesWithoutASessionDoNotKeepTheConnection) {
  options.initiate_within = std::chrono::milliseconds(300);
  serve();
  RawClient c(port());
  // Keep-alives far more often than the wait for a session: each is refused, and the wait runs on.
  bool closed = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (std::uint16_t seq = 1; !closed && std::chrono::steady_clock::now() < until; ++seq) {
    c.send(1, ip::kKeepAlive, seq);
    auto answer = c.receive();
    if (answer) {
      EXPECT_EQ(answer->header.status, ip::kAccessRestricted);
    }
    closed = !answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(connections_become(0));
  expect_ordinary_read();
}

// A client that never reads, ended by either bound: the answers waiting for it, or the time an answer
// waits to leave (the client stops sending before many answers wait).
struct Unread {
  const char* bound;
  std::size_t max_unsent_bytes;
  std::chrono::milliseconds send_within;
  std::size_t requests_bytes;  // the client sends this much at most
};

class NeverReadingClientTest : public ServerLimitsTest, public ::testing::WithParamInterface<Unread> {};

TEST_P(NeverReadingClientTest, LosesItsConnectionAndNotTheServer) {
  options.max_unsent_bytes = GetParam().max_unsent_bytes;
  options.send_within = GetParam().send_within;
  serve();
  RawClient flooder(port(), 4096);
  expect_answer(flooder.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  bool ended = false;
  const std::size_t written =
      flooder.flood(requests(0, 100), GetParam().requests_bytes, std::chrono::seconds(10), ended);
  // The answers to what was written must first fill the buffers before one waits: on a loaded machine under
  // the sanitizers working through them takes seconds, so the wait for the hang-up is generous (it ends at
  // the hang-up).
  if (!ended) ended = flooder.hung_up_unread(std::chrono::seconds(30));
  RecordProperty("bytes_written", static_cast<int>(written));
  EXPECT_TRUE(ended) << written << " bytes of requests written, the connection still open";
  EXPECT_TRUE(connections_become(0));
  EXPECT_EQ(server->sessions(), 0);
  expect_ordinary_read();
}

INSTANTIATE_TEST_SUITE_P(Bounds, NeverReadingClientTest,
                         ::testing::Values(Unread{"UnsentBytes", 4096, std::chrono::seconds(10), 64u << 20},
                                           Unread{"SendTime", 64u << 20, std::chrono::milliseconds(300), 256u << 10}),
                         [](const auto& info) { return std::string(info.param.bound); });

TEST_F(ServerLimitsTest, AClientThatFloodsALateDeviceLosesItsConnection) {
  bench.device().set_delay(1, std::chrono::milliseconds(3000));
  serve();
  RawClient c(port());
  expect_answer(c.initiate(1), ip::kSessionInitiate, 1, ip::kSuccess);
  c.send(requests(1, 200));  // the first waits for the device, the rest pile up
  EXPECT_TRUE(c.closed_by_server());
  EXPECT_TRUE(connections_become(0));
  expect_ordinary_read();  // command 0, which the device answers at once
}

// Every kind of stray datagram, each from ports of its own, four times more ports than the server has
// places: none takes one, and each port is answered afterwards as a client without a session is.
TEST_F(ServerLimitsTest, StrayDatagramsFromManyPortsTakeNoPlace) {
  serve();
  std::vector<std::unique_ptr<RawDatagrams>> strangers;
  while (strangers.size() < 4u * static_cast<std::size_t>(options.max_connections)) {
    for (const auto& stray : qirtest::stray_datagrams()) {
      strangers.push_back(std::make_unique<RawDatagrams>(port()));
      strangers.back()->send(stray.bytes);
    }
  }
  int answered = 0;
  for (auto& stranger : strangers) {
    stranger->send(ip::kKeepAlive, 99);
    // What the stray earned comes first, if anything.
    auto answer = stranger->receive();
    if (answer && answer->header.sequence != 99) answer = stranger->receive();
    expect_answer(answer, ip::kKeepAlive, 99, ip::kAccessRestricted);
    if (answer) ++answered;
  }
  EXPECT_EQ(answered, static_cast<int>(strangers.size()));
  EXPECT_EQ(server->connections(), 0);
  expect_ordinary_read();
}

// A thousand stray datagrams a second from a hundred ports while a TCP and a UDP session read, and new
// hosts open sessions of their own over either transport: every read is answered.
TEST_F(ServerLimitsTest, AThousandStrayDatagramsASecondLeaveTheSessionsServed) {
  serve();
  HartIpLink over_tcp(client(ip::Transport::kTcp)), over_udp(client(ip::Transport::kUdp));
  std::vector<std::pair<HartIpLink*, std::unique_ptr<HartChannel>>> sessions;
  for (HartIpLink* link : {&over_tcp, &over_udp}) {
    sessions.emplace_back(link, std::make_unique<HartChannel>(*bench.codec, *link));
    ASSERT_TRUE(sessions.back().second->exchange(0, bench.values()).outcome.answered) << link->describe();
  }
  const auto flooding = std::chrono::seconds(2);
  const auto until = std::chrono::steady_clock::now() + flooding;
  // On a loaded machine (a sanitizer build beside other tests) the flood may fall behind its rate: the reads
  // go on until it has sent its thousand, within a bound.
  const auto at_the_latest = until + std::chrono::seconds(8);
  qirtest::StrayFlood flood(port(), 100, 1000, 2000, flooding + std::chrono::seconds(8));
  int rounds = 0;
  while ((std::chrono::steady_clock::now() < until || flood.sent() < 1000) &&
         std::chrono::steady_clock::now() < at_the_latest) {
    for (auto& [link, channel] : sessions) {
      Exchange read = channel->exchange(1, bench.values());
      EXPECT_TRUE(read.outcome.answered) << link->describe() << ": " << read.error;
    }
    expect_ordinary_read();
    ++rounds;
  }
  const int sent = flood.stop();
  RecordProperty("strays_sent", sent);
  RecordProperty("rounds_of_reads", rounds);
  EXPECT_GE(sent, 1000);
  // The last ordinary read's TCP connection is given up once its answer to the session close has left,
  // which a loaded server notices only after the strays still queued before it: the two sessions remain.
  EXPECT_TRUE(connections_become(2)) << server->connections() << " connections";
}

}  // namespace
}  // namespace simtest
