// The heads of the requests coming in, read on one thread of their own before any worker takes the
// request: a client that sends its head slowly, or never ends it, or sends more of it than any browser
// does, holds no worker and reaches no check of who it is. The small body of an API request (its JSON) is
// waited for here too, so that a body sent slowly holds no worker either. A head that exceeds the bounds
// is answered 431, a request not here within the deadline 408, and the connection is closed either way; a
// connection kept open after an answer waits here for its next request, as long as a new one would. Past
// the connections it may keep waiting, the one that has waited longest is closed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/qirhost/web/client_connection.h"
#include "tools/qirhost/web/wakeup.h"

namespace qirhost::web {

// A request's line and header lines together; a browser sends a few hundred bytes in a dozen lines.
constexpr std::size_t kHeadBytes = 32 * 1024;
constexpr std::size_t kHeadLines = 100;
// From the connection (or the answer before) to the head's last line.
constexpr std::chrono::seconds kHeadDeadline{5};
// A body up to this size (by its Content-Length) comes with its head before a worker takes the request; a
// larger one (a data set) is read by the worker, within the request's own deadline.
constexpr std::size_t kBodyAwaited = 64 * 1024;
constexpr std::size_t kWaitingConnections = 256;

enum class HeadState { kIncomplete, kWhole, kTooLarge };
// Where the bytes received so far stand: a whole head (ended by an empty line) within the bounds, with
// the small body it announces, not yet whole, or beyond the bounds.
HeadState head_state(std::string_view received);
// The bytes of the request `received` starts with (its head whole): the head and the body its
// Content-Length announces; nothing for a body in chunks, whose end only its reader finds.
std::optional<std::size_t> request_length(std::string_view received);

class RequestHeads {
 public:
  // `ready` takes each connection whose head is whole (its received bytes start with it), on the reader's
  // thread: it hands it on at once.
  using Ready = std::function<void(std::unique_ptr<ClientConnection>)>;
  explicit RequestHeads(Ready ready);
  ~RequestHeads();
  RequestHeads(const RequestHeads&) = delete;
  RequestHeads& operator=(const RequestHeads&) = delete;

  // A new connection, or one kept open for its next request. Closed at once once stopped.
  void admit(std::unique_ptr<ClientConnection> connection);
  // Closes every connection waiting; none is admitted after.
  void stop();

 private:
  struct Waiting;
  void run();

  Ready ready_;
  Wakeup wakeup_;
  std::mutex mutex_;  // what follows
  std::vector<std::unique_ptr<ClientConnection>> arrived_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace qirhost::web
