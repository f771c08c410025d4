#include "hart/hart_ip_link.h"

#include <regex>

#include "hart/hart_ip_client.h"
#include "hart/hart_ip_timer.h"

namespace hart {

using Clock = std::chrono::steady_clock;

std::optional<HartIpOptions> parse_hart_ip_url(const std::string& url) {
  static const std::regex form(R"(hart-ip(\+udp)?://([^:/\s]+)(?::(\d{1,5}))?/?)");
  std::smatch m;
  if (!std::regex_match(url, m, form)) return std::nullopt;
  HartIpOptions options;
  options.transport = m[1].matched ? ip::Transport::kUdp : ip::Transport::kTcp;
  options.host = m[2];
  if (m[3].matched) {
    int port = std::stoi(m[3]);
    if (port < 1 || port > 65535) return std::nullopt;
    options.port = static_cast<std::uint16_t>(port);
  }
  return options;
}

HartIpLink::HartIpLink(HartIpOptions options) : HartIpLink(std::move(options), nullptr) {}

HartIpLink::HartIpLink(HartIpOptions options, Carriers carriers)
    : options_(std::move(options)),
      carriers_(std::move(carriers)),
      keep_alive_timer_(std::make_unique<BackgroundTimer>([this] { keep_alive_due(); })) {}

HartIpLink::~HartIpLink() {
  // No keep-alive may come while the session closes. The timer is taken away under the lock, so that a
  // keep-alive already due finds it gone; destroying it waits for that keep-alive to return.
  std::unique_ptr<BackgroundTimer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(keep_alive_timer_);
  }
  timer.reset();
  close();
}

std::string HartIpLink::describe() const {
  return (options_.transport == ip::Transport::kUdp ? "hart-ip+udp://" : "hart-ip://") + endpoint();
}

std::string HartIpLink::endpoint() const { return options_.host + ":" + std::to_string(options_.port); }

void HartIpLink::allow_new_session(bool allowed) {
  std::lock_guard lock(mutex_);
  new_session_allowed_ = allowed;
  // A session lost before the hold began (its keep-alive found it gone while the link was idle) is none of
  // the holder's: its first exchange opens the session it then holds.
  if (!allowed) lost_before_hold_ = !lost_.empty();
}

std::uint32_t HartIpLink::granted_inactivity_ms() const {
  std::lock_guard lock(mutex_);
  return granted_ms_;
}

bool HartIpLink::connect(std::string& error) {
  carrier_ = carriers_ ? carriers_() : ip::make_carrier(options_.transport, options_.host, options_.port);
  if (!carrier_->open(Clock::now() + options_.timeout, error)) {
    carrier_.reset();
    return false;
  }
  if (connection_tap_) connection_tap_(true, carrier_->local_port(), options_.port);
  return true;
}

void HartIpLink::drop() {
  if (keep_alive_timer_) keep_alive_timer_->cancel();
  session_ = false;
  granted_ms_ = 0;
  if (!carrier_) return;
  carrier_->close();
  carrier_.reset();
  if (connection_tap_) connection_tap_(false, 0, options_.port);
}

void HartIpLink::lose_session(const std::string& why) {
  drop();
  lost_ = why;
  lost_before_hold_ = false;
}

ip::Answer HartIpLink::request(std::uint8_t id, const Bytes& body) {
  // Each try has a number of its own, so that a late answer to an earlier try is not taken for the answer
  // to this one.
  const int tries = ip::tries_of(options_.transport, id, options_.session_retries);
  ip::Answer reply;
  for (int attempt = 0; attempt < tries; ++attempt) {
    ip::Message out{{1, ip::kRequest, id, 0, ++sequence_, 0}, body};
    Bytes bytes = ip::encode(out);
    const auto deadline = Clock::now() + options_.timeout;
    if (!carrier_->send(bytes, deadline, reply.error)) return reply;
    if (tap_) tap_(true, bytes);
    for (;;) {
      ip::Received in = carrier_->receive(deadline);
      if (!in.message) {
        reply.silent = in.timed_out;
        reply.closed = in.closed;
        reply.error = in.error;
        break;
      }
      if (tap_) tap_(false, ip::encode(*in.message));
      const ip::Answers answer = ip::answers(out.header, in.message->header);
      if (answer == ip::Answers::kNo) continue;
      if (answer == ip::Answers::kRefused) return ip::refused();
      last_activity_ = Clock::now();
      reply.message = std::move(in.message);
      reply.port = in.port;
      return reply;
    }
    if (!reply.silent) return reply;
  }
  return reply;
}

std::optional<std::string> HartIpLink::open_session() {
  if (!lost_.empty()) {
    if (!new_session_allowed_ && !lost_before_hold_) return lost_;
    if (notice_) notice_(lost_ + "; a new session is opened");
    lost_.clear();
  }
  std::string error;
  if (!carrier_ && !connect(error)) return error;
  if (!initiate(error)) return error;
  return std::nullopt;
}

bool HartIpLink::initiate(std::string& error) {
  ip::SessionInitiate asked{static_cast<std::uint8_t>(options_.primary_master ? 1 : 0), options_.inactivity_ms};
  ip::Answer answer = request(ip::kSessionInitiate, ip::encode_body(asked));
  const ip::Initiated session = ip::initiated(
      endpoint(), answer, ip::tries_of(options_.transport, ip::kSessionInitiate, options_.session_retries),
      options_.inactivity_ms);
  if (!session.granted_ms) {
    error = session.error;
    drop();
    return false;
  }
  // Only this answer, to this initiate, says where the session is: nothing that comes later moves it.
  carrier_->settle_on(answer.port);
  granted_ms_ = *session.granted_ms;
  session_ = true;
  arm_keep_alive();
  return true;
}

// Half the granted time leaves room for a keep-alive that must be tried again.
void HartIpLink::arm_keep_alive() {
  if (session_ && keep_alive_timer_)
    keep_alive_timer_->at(last_activity_ + std::chrono::milliseconds(std::max<std::uint32_t>(granted_ms_ / 2, 1)));
}

void HartIpLink::keep_alive_due() {
  std::lock_guard lock(mutex_);
  if (!session_) return;
  const auto due = last_activity_ + std::chrono::milliseconds(std::max<std::uint32_t>(granted_ms_ / 2, 1));
  if (Clock::now() < due) return arm_keep_alive();  // requests went meanwhile: the session was not idle
  send_keep_alive();
}

bool HartIpLink::send_keep_alive() {
  if (!session_) return false;
  if (auto lost = ip::keep_alive_lost(endpoint(), request(ip::kKeepAlive, {}))) {
    lose_session(*lost);
    return false;
  }
  arm_keep_alive();
  return true;
}

bool HartIpLink::keep_alive() {
  std::lock_guard lock(mutex_);
  return send_keep_alive();
}

void HartIpLink::close() {
  std::lock_guard lock(mutex_);
  if (session_) request(ip::kSessionClose, {});
  drop();
  lost_.clear();
}

std::optional<Frame> HartIpLink::next_burst(Clock::time_point deadline) {
  std::lock_guard lock(mutex_);
  while (session_) {
    ip::Received in = carrier_->receive(deadline);
    if (!in.message) {
      if (!in.timed_out) {
        lose_session(in.closed ? ip::closed_by_device(endpoint()) : ip::broke(endpoint(), in.error));
      }
      return std::nullopt;
    }
    if (tap_) tap_(false, ip::encode(*in.message));
    const ip::Header& h = in.message->header;
    if (h.type != ip::kPublish || h.id != ip::kTokenPassing) continue;  // answers to abandoned requests
    auto parsed = parse_frame(in.message->body);
    if (auto* frame = std::get_if<Frame>(&parsed); frame && frame->type == FrameType::Burst) return *frame;
  }
  return std::nullopt;
}

LinkResult HartIpLink::transact(const Frame& request_frame) {
  std::lock_guard lock(mutex_);
  const Bytes frame = encode_frame(request_frame);
  // A connection that broke, or a session the server forgot, is renewed once (unless the caller holds it).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!session_) {
      if (auto failed = open_session()) return LinkResult::failed(*failed);
    }
    ip::Passed answer = ip::passed(endpoint(), request(ip::kTokenPassing, frame));
    if (answer.result) return std::move(*answer.result);
    lose_session(answer.lost);
  }
  return LinkResult::failed(lost_);
}

}  // namespace hart
