// A TCP relay between a host and a HART-IP device on loopback that the test can cut, as a device drops a
// session: every connection open is closed at once, while later connections are relayed as before. It
// counts the session initiates the host sends, so a test sees whether the host opened a new session.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "hart/hart_ip.h"

namespace qirtest {

class CuttingProxy {
 public:
  explicit CuttingProxy(std::uint16_t device_port) : device_port_(device_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 8) != 0) return;
    socklen_t size = sizeof at;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    relaying_ = std::thread([this] { relay(); });
  }
  ~CuttingProxy() {
    running_ = false;
    if (relaying_.joinable()) relaying_.join();
    for (const Pair& pair : pairs_) close_pair(pair);
    ::close(listener_);
  }
  CuttingProxy(const CuttingProxy&) = delete;
  CuttingProxy& operator=(const CuttingProxy&) = delete;

  // Where the host connects: 0 when the proxy could not listen.
  std::uint16_t port() const { return port_; }
  // Closes every connection open now, on both sides, and returns once they are closed.
  void cut() {
    std::unique_lock lock(mutex_);
    cut_asked_ = true;
    done_.wait(lock, [this] { return !cut_asked_; });
  }
  // Connections accepted from the host, and session initiates it sent, since the proxy started.
  int connections() const { return connections_; }
  int initiates() const { return initiates_; }

 private:
  struct Pair {
    int host = -1;
    int device = -1;
    hart::ip::StreamDecoder from_host;
  };

  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }
  static void close_pair(const Pair& pair) {
    ::close(pair.host);
    ::close(pair.device);
  }

  // One thread: accepts, relays both ways, cuts. Every wait is bounded, so that the destructor ends it.
  void relay() {
    while (running_) {
      {
        std::lock_guard lock(mutex_);
        if (cut_asked_) {
          for (const Pair& pair : pairs_) close_pair(pair);
          pairs_.clear();
          cut_asked_ = false;
          done_.notify_all();
        }
      }
      std::vector<pollfd> watched{{listener_, POLLIN, 0}};
      for (const Pair& pair : pairs_) {
        watched.push_back({pair.host, POLLIN, 0});
        watched.push_back({pair.device, POLLIN, 0});
      }
      if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
      const std::size_t polled = pairs_.size();
      if (watched[0].revents & POLLIN) accept_one();
      std::vector<std::size_t> ended;
      for (std::size_t i = 0; i < polled; ++i) {
        const bool from_host = watched[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR);
        const bool from_device = watched[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR);
        if ((from_host && !pass(pairs_[i], true)) || (from_device && !pass(pairs_[i], false))) ended.push_back(i);
      }
      for (auto at = ended.rbegin(); at != ended.rend(); ++at) {
        close_pair(pairs_[*at]);
        pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(*at));
      }
    }
  }

  void accept_one() {
    const int host = ::accept(listener_, nullptr, nullptr);
    if (host < 0) return;
    ++connections_;
    const int device = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(device_port_);
    if (::connect(device, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(host);
      ::close(device);
      return;
    }
    pairs_.push_back({host, device, {}});
  }

  // False when either side closed.
  bool pass(Pair& pair, bool from_host) {
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(from_host ? pair.host : pair.device, chunk, sizeof chunk);
    if (n <= 0) return false;
    if (from_host) {
      pair.from_host.feed(hart::ByteView(chunk, static_cast<std::size_t>(n)));
      while (auto next = pair.from_host.next()) {
        const auto* message = std::get_if<hart::ip::Message>(&*next);
        if (message && message->header.id == hart::ip::kSessionInitiate) ++initiates_;
      }
    }
    return ::send(from_host ? pair.device : pair.host, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
  }

  std::uint16_t device_port_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<Pair> pairs_;  // the relaying thread's own
  std::mutex mutex_;
  std::condition_variable done_;
  bool cut_asked_ = false;  // guarded by mutex_
  std::atomic<bool> running_{true};
  std::atomic<int> connections_{0};
  std::atomic<int> initiates_{0};
  std::thread relaying_;
};

}  // namespace qirtest
