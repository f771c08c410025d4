// HART-IP clients on plain sockets, for sending what no proper host sends and watching how the server
// ends a connection: whole messages or any bytes out, whole messages in, every wait bounded.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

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

inline void expect_answer(const std::optional<hart::ip::Message>& m, std::uint8_t id, std::uint16_t seq,
                          std::uint8_t status) {
  ASSERT_TRUE(m) << "no answer";
  EXPECT_EQ(m->header.type, hart::ip::kResponse);
  EXPECT_EQ(m->header.id, id);
  EXPECT_EQ(m->header.sequence, seq);
  EXPECT_EQ(m->header.status, status);
}

}  // namespace qirtest
