// The requests of one asynchronous link, as every such link keeps them: queued in the order submitted, the
// front one on its way while the rest wait, the gap a line asks for kept after each, and each answered
// exactly once. The link says when the front one goes and what it brought; everything runs on the loop's
// thread.
#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>

#include "hart/async_link.h"
#include "hart/encoding.h"

namespace hart::async {

struct Waiting {
  Frame frame;
  std::chrono::milliseconds timeout;  // zero: the link's own
  AsyncLink::Completion done;
};

class Requests {
 public:
  explicit Requests(asio::io_context& io) : io_(io), gap_timer_(io) {}

  void push(Waiting request) { waiting_.push_back(std::move(request)); }
  bool empty() const { return waiting_.empty(); }
  const Waiting& front() const { return waiting_.front(); }

  std::chrono::milliseconds min_gap{0};
  // Whether the front request may go now; if the gap after the last has not passed, `wake` is called when
  // it has (a wake set before is replaced).
  bool may_go(const std::function<void()>& wake);
  // Answers the front request with `result` and starts the gap after it. The handler may submit or close.
  void answer_front(LinkResult result);
  // The link to `where` closes: every request waiting is answered with a link failure saying so, posted to
  // the loop, so that a handler that submits again or closes finds the link in one piece.
  void fail_all(const std::string& where);

 private:
  asio::io_context& io_;
  std::deque<Waiting> waiting_;
  asio::steady_timer gap_timer_;
  std::chrono::steady_clock::time_point line_free_;  // the end of the last request and the gap after it
};

}  // namespace hart::async
