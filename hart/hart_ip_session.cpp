#include "hart/hart_ip_session.h"

#include <algorithm>

namespace hart::ip {

namespace {

Message answer_to(const Header& to, std::uint8_t status, Bytes body = {}) {
  return {{1, kResponse, to.id, status, to.sequence, 0}, std::move(body)};
}

// The status a session initiate is refused with for its body alone; nothing for a body the server can take.
std::optional<std::uint8_t> refusal_of(ByteView body) {
  auto asked = parse_session_initiate(body);
  if (!asked) return kTooFewBytes;
  if (asked->master_type > 1) return kInvalidSelection;
  return std::nullopt;
}

}  // namespace

bool ServerSession::opens_session(const Message& m) {
  const Header& h = m.header;
  return h.type == kRequest && h.version == 1 && h.id == kSessionInitiate && !refusal_of(m.body);
}

ServerSession::Outcome ServerSession::answer_sessionless(const Message& m) {
  const Header& h = m.header;
  Outcome out;
  if (h.type != kRequest) return out;  // a server answers requests only
  if (h.version != 1) {
    out.answer = answer_to(h, kVersionNotSupported);
    return out;
  }
  switch (h.id) {
    case kSessionInitiate: out.answer = answer_to(h, refusal_of(m.body).value_or(kSessionsInUse)); break;
    case kSessionClose:
      out.answer = answer_to(h, kSuccess);
      out.finish = true;
      break;
    case kKeepAlive:
    case kTokenPassing: out.answer = answer_to(h, kAccessRestricted); break;
    default: out.answer = answer_to(h, kInvalidSelection); break;
  }
  return out;
}

ServerSession::Outcome ServerSession::handle(const Message& m) {
  const Header& h = m.header;
  const bool sessions_own =
      h.type == kRequest && h.version == 1 && (h.id == kSessionInitiate || h.id == kKeepAlive || h.id == kTokenPassing);
  // Only these need the session (or, an initiate, may open it); the rest is answered alike with one or
  // without, and without a session nothing but an initiate ends the wait for one.
  if (!sessions_own || (!session_ && !opens_session(m))) {
    Outcome out = answer_sessionless(m);
    // A request of a session keeps it alive up to its answer, the close included.
    if (session_ && h.type == kRequest) out.inactivity = std::chrono::milliseconds(inactivity_ms_);
    if (out.finish) end();
    return out;
  }
  Outcome out;
  if (session_) out.inactivity = std::chrono::milliseconds(inactivity_ms_);
  switch (h.id) {
    case kSessionInitiate: {
      Outcome initiated = initiate(m);
      if (!initiated.inactivity) initiated.inactivity = out.inactivity;
      return initiated;
    }
    case kKeepAlive: out.answer = answer_to(h, kSuccess); return out;
    default: {
      Outcome passed = pass(m);
      passed.inactivity = out.inactivity;
      return passed;
    }
  }
}

ServerSession::Outcome ServerSession::initiate(const Message& m) {
  Outcome out;
  if (auto refused = refusal_of(m.body)) {
    out.answer = answer_to(m.header, *refused);
    return out;
  }
  SessionInitiate asked = *parse_session_initiate(m.body);
  if (!session_) {
    if (sessions_.fetch_add(1) >= limits_.max_sessions) {
      sessions_.fetch_sub(1);
      out.answer = answer_to(m.header, kSessionsInUse);
      out.finish = true;
      return out;
    }
    session_ = true;
  }
  SessionInitiate granted = asked;
  granted.inactivity_ms = std::clamp(asked.inactivity_ms, limits_.min_inactivity_ms, limits_.max_inactivity_ms);
  inactivity_ms_ = granted.inactivity_ms;
  out.inactivity = std::chrono::milliseconds(inactivity_ms_);
  out.answer = answer_to(m.header, granted.inactivity_ms == asked.inactivity_ms ? kSuccess : kTimerAdjusted,
                         encode_body(granted));
  return out;
}

ServerSession::Outcome ServerSession::pass(const Message& m) {
  Outcome out;
  auto parsed = parse_frame(m.body);
  FrameResponder::Answer answer;
  if (auto* frame = std::get_if<Frame>(&parsed)) {
    answer = device_.answer(*frame);
  } else {
    auto& error = std::get<FrameError>(parsed);
    out.note = "damaged frame: " + error.reason;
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
