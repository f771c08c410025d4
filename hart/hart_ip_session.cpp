/*
 * Turns each message of one client into an Outcome that the caller carries out. handle() sorts
 * requests by id, gives initiates to initiate() and frames to pass(), and fills in the inactivity
 * time those two leave unset. session_ says whether this client holds one of the places counted in
 * sessions_, a counter shared with the other clients. initiate() takes the place and end() gives
 * it back, so flag and counter must change together.
 */
#include "hart/hart_ip_session.h"

#include <algorithm>

namespace hart::ip {

namespace {

Message answer_to(const Header& to, std::uint8_t status, Bytes body = {}) {
  return {{1, kResponse, to.id, status, to.sequence, 0}, std::move(body)};
}

}  // namespace

ServerSession::Outcome ServerSession::handle(const Message& m) {
  const Header& h = m.header;
  Outcome out;
  if (h.type != kRequest) return out;  // a server answers requests only
  // Without a session, only an initiate ends the wait for one: other messages do not keep the client.
  if (session_) out.inactivity = std::chrono::milliseconds(inactivity_ms_);
  // Checked after the inactivity time is set, so within a session even a request of the wrong
  // version restarts the timer.
  if (h.version != 1) {
    out.answer = answer_to(h, kVersionNotSupported);
    return out;
  }
  switch (h.id) {
    case kSessionInitiate: {
      Outcome initiated = initiate(m);
      // A refused initiate grants no time of its own; if a session is already open, its old time
      // goes on.
      if (!initiated.inactivity) initiated.inactivity = out.inactivity;
      return initiated;
    }
    case kSessionClose:
      // end() does nothing without a session, so a close is answered with success either way.
      end();
      out.answer = answer_to(h, kSuccess);
      out.finish = true;
      return out;
    case kKeepAlive: out.answer = answer_to(h, session_ ? kSuccess : kAccessRestricted); return out;
    case kTokenPassing: {
      Outcome passed = pass(m);
      passed.inactivity = out.inactivity;
      return passed;
    }
    default: out.answer = answer_to(h, kInvalidSelection); return out;
  }
}

ServerSession::Outcome ServerSession::initiate(const Message& m) {
  Outcome out;
  auto asked = parse_session_initiate(m.body);
  if (!asked) {
    out.answer = answer_to(m.header, kTooFewBytes);
    return out;
  }
  if (asked->master_type > 1) {
    out.answer = answer_to(m.header, kInvalidSelection);
    return out;
  }
  if (!session_) {
    // fetch_add returns the count before this client. With a limit of 4, an old count of 3 is
    // admitted; an old count of 4 is refused and the increment undone. A repeated initiate skips
    // this block, keeps its place and only sets the time anew.
    if (sessions_.fetch_add(1) >= limits_.max_sessions) {
      sessions_.fetch_sub(1);
      out.answer = answer_to(m.header, kSessionsInUse);
      out.finish = true;
      return out;
    }
    session_ = true;
  }
  SessionInitiate granted = *asked;
  // With the default limits, 500 ms asked becomes 1000 and 200000 becomes 120000, both answered
  // with kTimerAdjusted; 30000 stays and gets kSuccess.
  granted.inactivity_ms = std::clamp(asked->inactivity_ms, limits_.min_inactivity_ms, limits_.max_inactivity_ms);
  inactivity_ms_ = granted.inactivity_ms;
  out.inactivity = std::chrono::milliseconds(inactivity_ms_);
  out.answer = answer_to(m.header, granted.inactivity_ms == asked->inactivity_ms ? kSuccess : kTimerAdjusted,
                         encode_body(granted));
  return out;
}

ServerSession::Outcome ServerSession::pass(const Message& m) {
  Outcome out;
  if (!session_) {
    out.answer = answer_to(m.header, kAccessRestricted);
    return out;
  }
  auto parsed = parse_frame(m.body);
  FrameResponder::Answer answer;
  if (auto* frame = std::get_if<Frame>(&parsed)) {
    answer = device_.answer(*frame);
  } else {
    auto& error = std::get<FrameError>(parsed);
    out.note = "damaged frame: " + error.reason;
    // Without a readable header there is nothing to hand to the device, so the server answers by
    // itself.
    if (!error.header) {
      out.answer = answer_to(m.header, kTooFewBytes);
      return out;
    }
    answer = device_.answer_damaged(error);
  }
  if (!answer.reply) return out;  // the device stays silent; so does the server
  out.answer = answer_to(m.header, kSuccess, encode_frame(*answer.reply));
  out.delay = std::max(answer.delay, std::chrono::milliseconds(0));
  return out;
}

std::optional<Message> ServerSession::publish(const Frame& burst) {
  if (!session_) return std::nullopt;
  // Incremented before use: the first publish message carries 1, and after 65535 comes 0.
  return Message{{1, kPublish, kTokenPassing, 0, ++published_, 0}, encode_frame(burst)};
}

void ServerSession::end() {
  // The flag keeps a second call, such as the destructor's after a close, from giving the place
  // back twice.
  if (session_) sessions_.fetch_sub(1);
  session_ = false;
}

}  // namespace hart::ip
