/*
 * Holds requests back by one deadline, line_free_, which each answer sets and may_go compares with
 * the clock.
 */
#include "hart/async_requests.h"

#include <asio/post.hpp>

namespace hart::async {

bool Requests::may_go(const std::function<void()>& wake) {
  if (std::chrono::steady_clock::now() >= line_free_) return true;
  gap_timer_.expires_at(line_free_);  // a wait set before ends as cancelled
  gap_timer_.async_wait([wake](const asio::error_code& ec) {
    if (!ec) wake();
  });
  return false;
}

void Requests::answer_front(LinkResult result) {
  // Taken off the queue before it is called, because the handler may submit or close and so change
  // waiting_.
  AsyncLink::Completion done = std::move(waiting_.front().done);
  waiting_.pop_front();
  line_free_ = std::chrono::steady_clock::now() + min_gap;
  done(std::move(result));
}

void Requests::fail_all(const std::string& where) {
  const std::string sentence = "the link to " + where + " was closed before the request was answered";
  std::deque<Waiting> unanswered;
  unanswered.swap(waiting_);
  // Only the wait ends here: line_free_ stays, so a request submitted after the close still keeps
  // the gap.
  gap_timer_.cancel();
  for (Waiting& request : unanswered) {
    asio::post(io_, [done = std::move(request.done), sentence] { done(LinkResult::failed(sentence)); });
  }
}

}  // namespace hart::async
