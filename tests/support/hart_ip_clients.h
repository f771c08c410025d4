// HART-IP clients on plain sockets, for sending what no proper host sends and watching how the server
// ends a connection: whole messages or any bytes out, whole messages in, every wait bounded.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "hart/hart_ip.h"

namespace qirtest {

// A plain TCP client: sends bytes, reads whole HART-IP messages with a bound on the wait.
class RawClient {
 public:
  // `receive_buffer` (bytes, 0 for the system's choice) bounds what the system takes in for a client that
  // does not read.
  explicit RawClient(std::uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool connected() const { return connected_; }

  void send(const hart::Bytes& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void send(std::uint8_t version, std::uint8_t id, std::uint16_t seq, hart::Bytes body = {}) {
    hart::ip::Message m{{version, hart::ip::kRequest, id, 0, seq, 0}, std::move(body)};
    send(hart::ip::encode(m));
  }
  // The next message, or nothing when none came within five seconds or the server closed.
  std::optional<hart::ip::Message> receive() {
    for (int i = 0; i < 50; ++i) {
      if (auto next = decoder_.next()) return std::get<hart::ip::Message>(*next);
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      std::uint8_t chunk[512];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      decoder_.feed(hart::ByteView(chunk, static_cast<std::size_t>(n)));
    }
    return std::nullopt;
  }
  // True once the server has closed the connection (within `within`), in order or not.
  bool closed_by_server(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    return ending(within) != Ending::Open;
  }
  // True once the server has closed the connection in order (within `within`): no reset.
  bool closed_in_order(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    return ending(within) == Ending::InOrder;
  }
  // True once the server has ended the connection (within `within`), seen without reading what it sent:
  // for a client that never reads.
  bool hung_up_unread(std::chrono::milliseconds within = std::chrono::seconds(5)) {
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, static_cast<int>(within.count())) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
  }
  std::optional<hart::ip::Message> initiate(std::uint16_t seq = 1, std::uint32_t timer = 30000) {
    send(1, hart::ip::kSessionInitiate, seq, hart::ip::encode_body({1, timer}));
    return receive();
  }
  // Writes `bytes` again and again without reading, as long as the server takes them, until `most` bytes
  // went or `limit` passed; answers the bytes written. `ended` tells whether the server ended the
  // connection meanwhile.
  std::size_t flood(const hart::Bytes& bytes, std::size_t most, std::chrono::milliseconds limit, bool& ended) {
    std::size_t written = 0;
    ended = false;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (written < most && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (p.revents & (POLLERR | POLLHUP)) {
        ended = true;
        break;
      }
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        ended = true;
        break;
      }
    }
    return written;
  }

 private:
  enum class Ending { Open, InOrder, Reset };
  // Reads (and drops) what the server sent until it closes, for `within` at most.
  Ending ending(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      std::uint8_t chunk[4096];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n == 0) return Ending::InOrder;
      if (n < 0) return Ending::Reset;
    }
    return Ending::Open;
  }

  int fd_ = -1;
  bool connected_ = false;
  hart::ip::StreamDecoder decoder_;
};

// A plain UDP client: one message per datagram, answers awaited with a bound.
class RawDatagrams {
 public:
  explicit RawDatagrams(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~RawDatagrams() { ::close(fd_); }
  RawDatagrams(const RawDatagrams&) = delete;
  RawDatagrams& operator=(const RawDatagrams&) = delete;
  void send(const hart::Bytes& bytes) {
    ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_),
              static_cast<ssize_t>(bytes.size()));
  }
  void send(std::uint8_t id, std::uint16_t seq, hart::Bytes body = {}) {
    send(hart::ip::encode({{1, hart::ip::kRequest, id, 0, seq, 0}, std::move(body)}));
  }
  void send(std::uint8_t version, std::uint8_t id, std::uint16_t seq, hart::Bytes body = {}) {
    send(hart::ip::encode({{version, hart::ip::kRequest, id, 0, seq, 0}, std::move(body)}));
  }
  std::optional<hart::ip::Message> initiate(std::uint16_t seq = 1, std::uint32_t timer = 30000) {
    send(hart::ip::kSessionInitiate, seq, hart::ip::encode_body({1, timer}));
    return receive();
  }
  // The next datagram as a message, or nothing within `wait_ms`.
  std::optional<hart::ip::Message> receive(int wait_ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return std::nullopt;
    std::uint8_t datagram[2048];
    ssize_t n = ::recv(fd_, datagram, sizeof datagram, 0);
    if (n < static_cast<ssize_t>(hart::ip::kHeaderSize)) return std::nullopt;
    hart::ip::StreamDecoder decoder;
    decoder.feed(hart::ByteView(datagram, static_cast<std::size_t>(n)));
    auto next = decoder.next();
    if (!next || !std::holds_alternative<hart::ip::Message>(*next)) return std::nullopt;
    return std::get<hart::ip::Message>(*next);
  }

 private:
  int fd_ = -1;
  sockaddr_in to_{};
};

// What strangers send a HART-IP server over UDP without ever opening a session: bytes that hold no header,
// headers of messages cut short or of a length no message has, messages that are no requests, and requests
// of every kind but the session initiate that would open a session.
struct StrayDatagram {
  const char* what;
  hart::Bytes bytes;
};

inline hart::Bytes stray_message(std::uint8_t version, std::uint8_t type, std::uint8_t id, hart::Bytes body = {}) {
  return hart::ip::encode({{version, type, id, 0, 7, 0}, std::move(body)});
}

inline const std::vector<StrayDatagram>& stray_datagrams() {
  using namespace hart::ip;
  static const std::vector<StrayDatagram> strays = {
      {"three bytes", {0x01, 0x00, 0x02}},
      {"half a header", {0x01, 0x00, 0x00, 0x00, 0x00}},
      {"eight bytes of noise", {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x00, 0x08}},
      {"a header longer than its datagram", {0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0xC8}},
      {"a length shorter than the header", {0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x04}},
      {"a length beyond the largest message", {0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x0F, 0xA0}},
      {"keep-alive", stray_message(1, kRequest, kKeepAlive)},
      {"frame", stray_message(1, kRequest, kTokenPassing, {0x02, 0x80, 0x00, 0x00, 0x82})},
      {"session close", stray_message(1, kRequest, kSessionClose)},
      {"initiate cut short", stray_message(1, kRequest, kSessionInitiate, {0x01, 0x00})},
      {"initiate of master type 7", stray_message(1, kRequest, kSessionInitiate, {0x07, 0x00, 0x00, 0x75, 0x30})},
      {"version 2", stray_message(2, kRequest, kKeepAlive)},
      {"unknown message id", stray_message(1, kRequest, 9)},
      {"response", stray_message(1, kResponse, kKeepAlive)},
      {"publish", stray_message(1, kPublish, kTokenPassing, {0x81, 0x80, 0x01, 0x02, 0x00, 0x00, 0x03})},
      {"NAK", stray_message(1, kNak, kKeepAlive)},
  };
  return strays;
}

// Sends the stray datagrams in turn, from `ports` sockets of their own (each its own source port), at a
// rate of `per_second` on a thread of its own, until `most` went, `limit` passed or stop(). Answers are
// never read.
class StrayFlood {
 public:
  StrayFlood(std::uint16_t port, int ports, int per_second, int most, std::chrono::milliseconds limit) {
    for (int i = 0; i < ports; ++i) senders_.push_back(::socket(AF_INET, SOCK_DGRAM, 0));
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    thread_ = std::thread([this, per_second, most, limit] { run(per_second, most, limit); });
  }
  ~StrayFlood() {
    stop();
    for (int fd : senders_) ::close(fd);
  }
  StrayFlood(const StrayFlood&) = delete;
  StrayFlood& operator=(const StrayFlood&) = delete;
  // Ends the flood; answers the datagrams sent.
  int stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    return sent_;
  }
  int sent() const { return sent_; }

 private:
  void run(int per_second, int most, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    const auto gap = std::chrono::microseconds(1000000 / per_second);
    const auto& strays = stray_datagrams();
    for (int i = 0; i < most && !stopping_; ++i) {
      const auto due = start + gap * i;
      if (due - start > limit) break;
      std::this_thread::sleep_until(due);
      const hart::Bytes& bytes = strays[static_cast<std::size_t>(i) % strays.size()].bytes;
      const int fd = senders_[static_cast<std::size_t>(i) % senders_.size()];
      if (::sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
          static_cast<ssize_t>(bytes.size()))
        ++sent_;
    }
  }

  std::vector<int> senders_;
  sockaddr_in to_{};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

inline void expect_answer(const std::optional<hart::ip::Message>& m, std::uint8_t id, std::uint16_t seq,
                          std::uint8_t status) {
  ASSERT_TRUE(m) << "no answer";
  EXPECT_EQ(m->header.type, hart::ip::kResponse);
  EXPECT_EQ(m->header.id, id);
  EXPECT_EQ(m->header.sequence, seq);
  EXPECT_EQ(m->header.status, status);
}

}  // namespace qirtest
