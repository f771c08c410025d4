// The HART-IP client over UDP against a server that gives each session a port of its own, as some devices
// do, with a stranger on a third port of the same host: the client's session stays on the port the answer
// to its session initiate came from, whatever else reaches the client's port, and only the answer that
// carries a request's sequence number answers it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_session.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// A UDP socket on a free port of 127.0.0.1.
class LoopbackSocket {
 public:
  LoopbackSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self);
    socklen_t size = sizeof self;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &size);
    port_ = ntohs(self.sin_port);
  }
  ~LoopbackSocket() { ::close(fd_); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;
  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

  void send_to(const sockaddr_in& to, const ip::Message& message) const {
    const Bytes bytes = ip::encode(message);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // The waiting datagram as a message, and who sent it; nothing when it holds no whole message.
  std::optional<ip::Message> receive(sockaddr_in& from) const {
    std::uint8_t datagram[2048];
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(fd_, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < static_cast<ssize_t>(ip::kHeaderSize)) return std::nullopt;
    ip::StreamDecoder decoder;
    decoder.feed(ByteView(datagram, static_cast<std::size_t>(n)));
    auto next = decoder.next();
    if (!next || !std::holds_alternative<ip::Message>(*next)) return std::nullopt;
    return std::get<ip::Message>(*next);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The server: asked on one port, it answers each session initiate from a port it opens for that session,
// and the session's messages there, through a ServerSession over the simulated device. The stranger's
// port answers nothing; whatever reaches it is noted. Runs on a thread of its own.
class SessionPortServer {
 public:
  // Where a message arrived: the port the client is given (0), the port of the n-th session (n, from 1) or
  // the stranger's (-1).
  struct Arrival {
    int at;
    std::uint8_t id;
    friend bool operator==(const Arrival&, const Arrival&) = default;
  };
  // Called on the server's thread for each request a port answers, with the answer it has (nothing: the
  // device stays silent). It may first send messages of its own (from_stranger, from_session), and change
  // or drop the answer.
  using Script =
      std::function<void(SessionPortServer&, const ip::Message& request, std::optional<ip::Message>& answer)>;

  SessionPortServer(FrameResponder& device, Script script) : device_(device), script_(std::move(script)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~SessionPortServer() {
    stopping_ = true;
    thread_.join();
  }

  std::uint16_t port() const { return asked_.port(); }
  std::vector<Arrival> arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

  // For the script: a message to the client from the stranger's port, or from the port of the session
  // whose request is being answered.
  void from_stranger(const ip::Message& message) const { stranger_.send_to(client_, message); }
  void from_session(const ip::Message& message) const { answering_->send_to(client_, message); }

 private:
  struct Session {
    Session(FrameResponder& device, std::atomic<int>& count) : handler(device, count, {}) {}
    LoopbackSocket socket;
    ip::ServerSession handler;
  };

  void serve() {
    while (!stopping_) {
      std::vector<pollfd> polled{{asked_.fd(), POLLIN, 0}, {stranger_.fd(), POLLIN, 0}};
      for (const auto& session : sessions_) polled.push_back({session->socket.fd(), POLLIN, 0});
      if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents & POLLIN) take(i == 0 ? 0 : i == 1 ? -1 : static_cast<int>(i) - 1);
      }
    }
  }

  // A datagram on the port `at` (as in Arrival).
  void take(int at) {
    const LoopbackSocket& socket = at == 0 ? asked_ : at < 0 ? stranger_ : sessions_[at - 1]->socket;
    sockaddr_in from{};
    auto message = socket.receive(from);
    if (!message) return;
    {
      std::lock_guard lock(mutex_);
      arrivals_.push_back({at, message->header.id});
    }
    if (at < 0) return;
    client_ = from;
    ip::ServerSession::Outcome outcome;
    if (at == 0 && message->header.id == ip::kSessionInitiate) {
      sessions_.push_back(std::make_unique<Session>(device_, session_count_));
      answering_ = &sessions_.back()->socket;
      outcome = sessions_.back()->handler.handle(*message);
    } else if (at == 0) {
      answering_ = &asked_;
      outcome = ip::ServerSession::answer_sessionless(*message);
    } else {
      answering_ = &sessions_[at - 1]->socket;
      outcome = sessions_[at - 1]->handler.handle(*message);
    }
    script_(*this, *message, outcome.answer);
    if (outcome.answer) answering_->send_to(client_, *outcome.answer);
  }

  FrameResponder& device_;
  Script script_;
  LoopbackSocket asked_;
  LoopbackSocket stranger_;
  std::deque<std::unique_ptr<Session>> sessions_;  // the server's thread's only
  std::atomic<int> session_count_{0};
  sockaddr_in client_{};
  const LoopbackSocket* answering_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

using Arrival = SessionPortServer::Arrival;

// The answer as a forger would send it: the device's reply with response code 64 (command not
// implemented), which the simulated device never gives to the commands read here.
ip::Message forged(ip::Message answer) {
  auto reply = std::get<Frame>(parse_frame(answer.body));
  reply.counted[0] = 64;
  answer.body = encode_frame(reply);
  return answer;
}

ip::Message with_sequence(ip::Message message, int offset) {
  message.header.sequence = static_cast<std::uint16_t>(message.header.sequence + offset);
  return message;
}

// What a stranger may send any client: a response to a keep-alive and a publish message, with a sequence
// number near the client's.
void stranger_chatter(const SessionPortServer& server, std::uint16_t sequence) {
  server.from_stranger({{1, ip::kResponse, ip::kKeepAlive, 0, static_cast<std::uint16_t>(sequence + 1), 0}, {}});
  server.from_stranger({{1, ip::kPublish, ip::kTokenPassing, 0, 1, 0}, {}});
}

class SessionPortTest : public SimTest {
 protected:
  HartIpOptions client(std::uint16_t port) {
    HartIpOptions o;
    o.port = port;
    o.transport = ip::Transport::kUdp;
    o.timeout = std::chrono::milliseconds(200);
    return o;
  }
  // Reads the primary variable `times` through `channel`: each read must be answered by the device itself.
  void expect_reads(HartChannel& channel, int times) {
    for (int i = 0; i < times; ++i) {
      Exchange read = channel.exchange(1, bench.values());
      ASSERT_TRUE(read.outcome.answered) << read.error;
      EXPECT_EQ(read.outcome.response_code, 0);
      EXPECT_GT(number(L"flow_value"), 0);
    }
  }
  // Nothing reached the stranger, and after the initiate everything went to the session's port.
  static void expect_all_on_the_session(const std::vector<Arrival>& arrivals) {
    ASSERT_FALSE(arrivals.empty());
    EXPECT_EQ(arrivals.front(), (Arrival{0, ip::kSessionInitiate}));
    for (std::size_t i = 1; i < arrivals.size(); ++i) EXPECT_EQ(arrivals[i].at, 1) << "message " << i;
  }
};

// What reaches the client's port before the session's answer to each request.
struct Interference {
  const char* name;
  // Sent before the answer to `request`; `answer` is the device's.
  void (*send)(const SessionPortServer& server, const ip::Message& request, const ip::Message& answer);
};

class SessionPortInterference : public SessionPortTest, public ::testing::WithParamInterface<Interference> {};

// Whatever comes first, from the stranger or with another number, the reads are the device's own and every
// request after the initiate goes to the session's port, never the stranger's.
TEST_P(SessionPortInterference, IsNotTakenForTheAnswerNorFollowed) {
  SessionPortServer server(bench.device(), [send = GetParam().send](SessionPortServer& s, const ip::Message& request,
                                                                    std::optional<ip::Message>& answer) {
    if (!answer) return;
    // The stranger speaks before and after the initiate is answered: neither moves the session.
    if (request.header.id == ip::kSessionInitiate) {
      stranger_chatter(s, request.header.sequence);
      s.from_stranger(with_sequence(*answer, 1));
      s.from_session(*answer);
      answer.reset();
      stranger_chatter(s, request.header.sequence);
      return;
    }
    if (request.header.id == ip::kTokenPassing) send(s, request, *answer);
  });
  HartIpLink link(client(server.port()));
  HartChannel channel(*bench.codec, link);
  expect_reads(channel, 3);
  EXPECT_TRUE(link.keep_alive());
  link.close();
  const auto arrivals = server.arrivals();
  expect_all_on_the_session(arrivals);
  EXPECT_EQ(arrivals.back(), (Arrival{1, ip::kSessionClose}));
  // The initiate, command 0, three reads, the keep-alive and the close: no request was tried again.
  EXPECT_EQ(arrivals.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionPortInterference,
    ::testing::Values(Interference{"ForgedAnswerFromAnotherPortOfTheHost",
                                   [](const SessionPortServer& s, const ip::Message&, const ip::Message& answer) {
                                     s.from_stranger(forged(answer));
                                   }},
                      Interference{"StrayMessagesFromAnotherPortOfTheHost",
                                   [](const SessionPortServer& s, const ip::Message& request, const ip::Message&) {
                                     stranger_chatter(s, request.header.sequence);
                                   }},
                      Interference{"AnswerWithTheNumberOfAnEarlierRequest",
                                   [](const SessionPortServer& s, const ip::Message&, const ip::Message& answer) {
                                     s.from_session(forged(with_sequence(answer, -1)));
                                   }},
                      Interference{"AnswerWithTheNumberOfALaterRequest",
                                   [](const SessionPortServer& s, const ip::Message&, const ip::Message& answer) {
                                     s.from_session(forged(with_sequence(answer, 1)));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A request goes unanswered while strangers' datagrams reach the client's port, between the initiate and
// the request and while it waits: the request is tried again on the session's port, and answered there.
TEST_F(SessionPortTest, AStrayBeforeAnUnansweredRequestDoesNotTurnTheNextTry) {
  int frames = 0;
  SessionPortServer server(
      bench.device(), [&frames](SessionPortServer& s, const ip::Message& request, std::optional<ip::Message>& answer) {
        if (request.header.id == ip::kSessionInitiate) {
          s.from_session(*answer);
          answer.reset();
          stranger_chatter(s, request.header.sequence);
        } else if (request.header.id == ip::kTokenPassing && ++frames == 1) {
          answer.reset();  // lost
          stranger_chatter(s, request.header.sequence);
        }
      });
  HartIpLink link(client(server.port()));
  HartChannel channel(*bench.codec, link);
  expect_reads(channel, 1);
  const auto arrivals = server.arrivals();
  expect_all_on_the_session(arrivals);
  // The initiate, command 0 twice (the first went unanswered) and the read.
  EXPECT_EQ(arrivals.size(), 4u);
}

// What the server does by right: the session's port answers, keep-alives and the close go there; a
// session the server forgot (status 16) is opened anew on the port asked first, and the new session's
// port is followed from then on.
TEST_F(SessionPortTest, ANewSessionAfterStatus16FollowsItsOwnPort) {
  std::atomic<bool> forget{false};
  SessionPortServer server(
      bench.device(), [&forget](SessionPortServer&, const ip::Message& request, std::optional<ip::Message>& answer) {
        if (request.header.id == ip::kTokenPassing && forget.exchange(false))
          answer =
              ip::Message{{1, ip::kResponse, ip::kTokenPassing, ip::kAccessRestricted, request.header.sequence, 0}, {}};
      });
  HartIpLink link(client(server.port()));
  std::vector<std::string> notices;
  link.set_notice([&](const std::string& text) { notices.push_back(text); });
  HartChannel channel(*bench.codec, link);
  expect_reads(channel, 1);
  EXPECT_TRUE(link.keep_alive());
  forget = true;
  expect_reads(channel, 1);
  EXPECT_TRUE(link.keep_alive());
  link.close();
  EXPECT_EQ(server.arrivals(), (std::vector<Arrival>{{0, ip::kSessionInitiate},
                                                     {1, ip::kTokenPassing},
                                                     {1, ip::kTokenPassing},
                                                     {1, ip::kKeepAlive},
                                                     {1, ip::kTokenPassing},
                                                     {0, ip::kSessionInitiate},
                                                     {2, ip::kTokenPassing},
                                                     {2, ip::kKeepAlive},
                                                     {2, ip::kSessionClose}}));
  EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace simtest
