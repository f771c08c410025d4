// A link for a host that keeps many of them on one event loop (a monitor polling a plant): requests are
// queued and answered through a completion handler, never waited for. Each link carries one request at a
// time, as a HART line does; the links of a loop work side by side on its one thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hart/frame.h"
#include "hart/link.h"

namespace asio {
class io_context;
}

namespace hart {

class AsyncLink {
 public:
  // Called exactly once for each request, on the loop's thread: with the reply, or with the LinkFailure and
  // sentence a blocking Link would have answered.
  using Completion = std::function<void(LinkResult)>;
  // A burst frame the device sent on its own.
  using BurstHandler = std::function<void(const Frame&)>;
  // Told when a new session replaces one the device lost (the text says what happened).
  using Notice = std::function<void(const std::string&)>;

  virtual ~AsyncLink() = default;

  // Queues a request behind those waiting; it goes when they are done (and the gap has passed). `timeout`
  // is how long its answer may take once it went; zero takes the link's own. Callable from any thread: the
  // work is done on the loop's.
  virtual void submit(Frame request, std::chrono::milliseconds timeout, Completion done) = 0;
  void submit(Frame request, Completion done) {
    submit(std::move(request), std::chrono::milliseconds(0), std::move(done));
  }

  // The least time from the end of one request (its answer, or its timeout) to the next, for a line that
  // must not be polled faster than it allows. Zero (the default): none.
  virtual void set_min_gap(std::chrono::milliseconds gap) = 0;
  // As Link::allow_new_session: a link opens a new session on its own when the device lost the last, unless
  // a caller whose requests belong to one session holds it; then the loss is answered as a link failure.
  virtual void allow_new_session(bool allowed) = 0;
  // Ends the session (for HART-IP, with a Session Close) and answers every request still waiting with a link
  // failure. A request submitted later opens a new session.
  virtual void close() = 0;

  // Burst frames go to `handler` (on the loop's thread); without one they are passed over.
  virtual void set_burst_handler(BurstHandler handler) = 0;
  virtual void set_notice(Notice notice) = 0;

  // As Link: "hart-ip://127.0.0.1:5094", and whom the requests go to, "127.0.0.1:5094".
  virtual std::string describe() const = 0;
  virtual std::string endpoint() const = 0;
};

// The asynchronous link a device's address names, on `io`: "hart-ip://HOST:PORT", "hart-ip+udp://HOST:PORT"
// (parse_hart_ip_url), "serial:PATH" (parse_serial_url); nothing for another form. `timeout` is each
// answer's (and, over HART-IP, each step of the session's); zero keeps the link's default.
std::unique_ptr<AsyncLink> make_async_link(asio::io_context& io, const std::string& url,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

}  // namespace hart
