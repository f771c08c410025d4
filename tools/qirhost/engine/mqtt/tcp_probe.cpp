/*
 * Tries the addresses a host resolves to, in turn, until one accepts a TCP connection. The sockets
 * are non-blocking, so the waiting is done in short polls that end at one shared deadline or when
 * `give_up` says so. The outcome is carried as an errno, 0 for connected, and turned into text at
 * the end.
 */
#include "tools/qirhost/engine/mqtt/tcp_probe.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qirhost::mqtt {
namespace {

constexpr int kSliceMilliseconds = 100;

// 0 when connected, else the errno of the failure, or ETIMEDOUT.
int connect_within(const addrinfo& address, std::chrono::steady_clock::time_point deadline,
                   const std::function<bool()>& give_up) {
  const int socket =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (socket < 0) return errno;
  int error = 0;
  if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    // ETIMEDOUT also stands for "still pending": it keeps the loop going, and is what remains when
    // time runs out or `give_up` answers true.
    error = errno == EINPROGRESS ? ETIMEDOUT : errno;
    while (error == ETIMEDOUT && std::chrono::steady_clock::now() < deadline && !give_up()) {
      pollfd writable{socket, POLLOUT, 0};
      if (::poll(&writable, 1, kSliceMilliseconds) <= 0) continue;
      // Writable means only that the attempt has ended; SO_ERROR tells how, with 0 or an errno
      // such as ECONNREFUSED.
      socklen_t size = sizeof error;
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
    }
  }
  ::close(socket);
  return error;
}

}  // namespace

std::string tcp_probe(const std::string& host, int port, std::chrono::milliseconds wait,
                      const std::function<bool()>& give_up) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int failure = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); failure != 0) {
    return std::string("the host is not known (") + ::gai_strerror(failure) + ")";
  }
  // Shared by the addresses: of 5 s, 3 s spent on the first leave 2 s for the second.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int error = ETIMEDOUT;
  for (const addrinfo* address = found; address != nullptr && error != 0; address = address->ai_next) {
    error = connect_within(*address, deadline, give_up);
  }
  ::freeaddrinfo(found);
  if (error == 0) return "";
  if (error == ETIMEDOUT) {
    return fmt::format("no answer within {:g} s", std::chrono::duration<double>(wait).count());
  }
  return std::strerror(error);
}

}  // namespace qirhost::mqtt
