// A client's TCP connection as the workbench's server passes it on between its parts (the reader of
// request heads, a request worker, the event stream writer): the bytes read from it that no request has
// taken yet, who the client is, and how many requests it has made. Nothing here waits: every send and
// receive takes what the socket has now. The descriptor is closed with the object.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qirhost::web {

struct SocketAddress {
  std::string ip;  // "127.0.0.1", "::1"; empty when the system gave none
  int port = 0;
};
// The address of a socket's own end, or of its peer's.
SocketAddress socket_address(int fd, bool peer);

class ClientConnection {
 public:
  // Takes the accepted socket.
  explicit ClientConnection(int fd);
  ~ClientConnection();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  int fd() const { return fd_; }
  // The client's address ("127.0.0.1", "::1").
  const std::string& client() const { return client_; }

  // What was received and not yet taken, oldest first.
  std::string_view received() const { return std::string_view(received_).substr(taken_); }
  void take(std::size_t count);
  // Receives what the socket holds now (up to `at_most` bytes) after what is kept: the count, 0 when the
  // client has closed its side, -1 when nothing is there now (errno EAGAIN) or the connection failed.
  ssize_t receive_now(std::size_t at_most);
  // Sends what the socket takes now: the count sent, -1 when nothing fits now (errno EAGAIN) or the
  // connection failed.
  ssize_t send_now(std::string_view bytes);

  int requests = 0;  // answered on this connection so far

 private:
  int fd_;
  std::string client_;
  std::string received_;
  std::size_t taken_ = 0;
};

}  // namespace qirhost::web
