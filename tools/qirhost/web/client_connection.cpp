/*
 * Wraps one non-blocking exchange with a client socket around a buffer of bytes not yet used.
 * receive_now() appends to the buffer, received() shows its unread part and take() moves past what
 * a caller has used.
 */
#include "tools/qirhost/web/client_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qirhost::web {
SocketAddress socket_address(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  SocketAddress found;
  // On failure the address stays empty and the port 0; nothing is thrown.
  if (got != 0) return found;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text);
    found.port = ntohs(ipv4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &ipv6->sin6_addr, text, sizeof text);
    found.port = ntohs(ipv6->sin6_port);
  }
  found.ip = text;
  return found;
}

ClientConnection::ClientConnection(int fd) : fd_(fd), client_(socket_address(fd, true).ip) {
  // A browser the workbench starts (--open) must not inherit the clients' connections.
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

ClientConnection::~ClientConnection() { ::close(fd_); }

// Only the offset moves: of 100 bytes, take(40) leaves 60 in view, and take(60) then empties the
// buffer. A view from received() must not be used after the buffer is emptied or received into.
void ClientConnection::take(std::size_t count) {
  taken_ += count;
  if (taken_ >= received_.size()) {
    received_.clear();
    taken_ = 0;
  }
}

ssize_t ClientConnection::receive_now(std::size_t at_most) {
  // What was taken makes room first, so that the kept bytes never grow by more than what is unread.
  if (taken_ > 0) {
    received_.erase(0, taken_);
    taken_ = 0;
  }
  const std::size_t kept = received_.size();
  received_.resize(kept + at_most);
  // Callers read errno after -1, so nothing added below may change it. With `at_most` 0 the result
  // would be 0, which reads as a closed client.
  const ssize_t got = ::recv(fd_, received_.data() + kept, at_most, MSG_DONTWAIT);
  received_.resize(kept + (got > 0 ? static_cast<std::size_t>(got) : 0));
  return got;
}

ssize_t ClientConnection::send_now(std::string_view bytes) {
  // MSG_NOSIGNAL turns a send to a closed connection into an error return; otherwise SIGPIPE could
  // end the whole process.
  return ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace qirhost::web
