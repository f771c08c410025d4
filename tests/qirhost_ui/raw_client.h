// A client that speaks to a server byte by byte, as an attacker does: it sends what it is told, as slowly
// or as much as it is told, and reads the answer's status line. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace qirtest {

class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(RawClient&& other) noexcept
      : fd_(other.fd_), received_(std::move(other.received_)), closed_(other.closed_) {
    other.fd_ = -1;
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends all of `bytes` unless the server closes or stops taking them for `limit`; answers whether all went.
  bool send(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      // The server may have answered already: then it takes no more.
      if (readable(0)) return false;
      if (std::chrono::steady_clock::now() >= until) return false;
      pollfd polled{fd_, POLLOUT, 0};
      ::poll(&polled, 1, 10);
    }
    return fd_ >= 0;
  }

  // Sends no more: the server sees the end of what the client sends.
  void close_sending() { ::shutdown(fd_, SHUT_WR); }

  // What the server has sent within `limit`, read until it has sent `enough` bytes or closed.
  const std::string& receive(std::chrono::milliseconds limit, std::size_t enough = 1) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0 && received_.size() < enough) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readable(static_cast<int>(left.count()))) break;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

  // What the server has sent, read until it holds `text`, it closed, or `limit` passed.
  const std::string& receive_until(const std::string& text, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (received_.find(text) == std::string::npos && !closed_ && std::chrono::steady_clock::now() < until)
      receive(std::chrono::milliseconds(20), received_.size() + 1);
    return received_;
  }

  // The status of the answer (0 when none came within `limit`).
  int status(std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const std::string& got = receive(limit, 12);
    if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) return 0;
    return std::stoi(got.substr(9, 3));
  }
  // Whether the server has closed the connection (looked at within `limit`).
  bool closed(std::chrono::milliseconds limit) {
    receive(limit, std::string::npos);
    return closed_;
  }

 private:
  bool readable(int milliseconds) {
    pollfd polled{fd_, POLLIN, 0};
    return ::poll(&polled, 1, milliseconds) > 0;
  }

  int fd_;
  std::string received_;
  bool closed_ = false;
};

}  // namespace qirtest
