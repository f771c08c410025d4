// One request of a client connection as the HTTP library reads and answers it on a request worker: the
// head (already received whole) and the body, then the answer. Every wait is bounded: the body must come
// within the request's deadline and no read or write waits longer than a few seconds for the client, and
// each ends at once when the server stops, so that a worker is never held by a client that stalls.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>

#include "tools/qirhost/web/client_connection.h"

namespace qirhost::web {

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  // A client that sends nothing, or takes nothing, for this long has stalled.
  static constexpr std::chrono::seconds kStalled{5};

  // `stopping`: the server's stop; `deadline`: the last moment the request's bytes may arrive.
  ConnectionStream(ClientConnection& connection, const std::atomic<bool>& stopping, Clock::time_point deadline)
      : connection_(connection), stopping_(stopping), deadline_(deadline) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.fd(); }
  // The bytes the library has read of the request.
  std::size_t taken() const { return taken_; }

 private:
  // Waits for `events` on the socket until `until`, in short steps that look at the server's stop.
  bool ready_for(short events, Clock::time_point until) const;

  ClientConnection& connection_;
  const std::atomic<bool>& stopping_;
  Clock::time_point deadline_;
  std::size_t taken_ = 0;
};

}  // namespace qirhost::web
