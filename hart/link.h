// How frames reach a device and its replies come back: in process, over HART-IP, over a serial modem.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "hart/frame.h"

namespace hart {

// Why a request got no usable reply: the device stayed silent (worth another try), its reply came damaged
// (worth another try), or the link itself failed: no connection, no session, the session lost. A link failure
// is a whole sentence naming the endpoint; the link has done what trying again could do.
enum class LinkFailure { kNone, kSilent, kDamaged, kLink };

struct LinkResult {
  std::optional<Frame> reply;  // nothing: no usable reply (`failure` and `error` say why)
  std::string error;           // for kSilent, what little is known beyond the silence (may be empty)
  LinkFailure failure = LinkFailure::kNone;

  static LinkResult silent(std::string detail = {}) { return {std::nullopt, std::move(detail), LinkFailure::kSilent}; }
  static LinkResult damaged(std::string reason) { return {std::nullopt, std::move(reason), LinkFailure::kDamaged}; }
  static LinkResult failed(std::string sentence) { return {std::nullopt, std::move(sentence), LinkFailure::kLink}; }
};

class Link {
 public:
  virtual ~Link() = default;
  // Sends one request frame and waits for the reply to it.
  virtual LinkResult transact(const Frame& request) = 0;
  // "sim", "hart-ip://127.0.0.1:5094", "hart-ip+udp://127.0.0.1:5094", "serial:/dev/ttyUSB0".
  virtual std::string describe() const = 0;
  // Whom the requests go to, as a message names it: "127.0.0.1:5094", "/dev/ttyUSB0".
  virtual std::string endpoint() const { return describe(); }
  // A link with sessions opens a new one on its own when the device lost the last, unless a caller (a method
  // run, whose steps belong to one session) says the session must stay: then the loss is reported instead.
  // A hold taken when the last session was already lost holds the next one.
  virtual void allow_new_session(bool /*allowed*/) {}
  // The next burst frame the device sends on its own (burst mode), waited for until `deadline`; nothing
  // when none came by then, or when the link carries none. Bursts that come while a request waits for its
  // answer are passed over.
  virtual std::optional<Frame> next_burst(std::chrono::steady_clock::time_point /*deadline*/) { return std::nullopt; }
};

// A device that answers frames: the simulated device, behind any of the links.
class FrameResponder {
 public:
  struct Answer {
    std::optional<Frame> reply;  // nothing: the device stays silent
    std::chrono::milliseconds delay{0};
  };
  virtual ~FrameResponder() = default;
  virtual Answer answer(const Frame& request) = 0;
  // A request that arrived damaged (`error.header` holds what could be read of it).
  virtual Answer answer_damaged(const FrameError& error) = 0;
  // Preambles to send before each answer on a serial line.
  virtual std::size_t reply_preambles() { return 5; }
  // In burst mode, the frame the device sends on its own now: each line that carries the device asks for
  // one every burst_period(), between the masters' requests. Nothing while the device does not burst.
  virtual std::optional<Frame> burst() { return std::nullopt; }
  virtual std::chrono::milliseconds burst_period() { return std::chrono::milliseconds(500); }
};

// The device in this process: each request goes straight to the responder. An answer that would come later
// than `timeout` counts as no answer; nothing waits.
class InProcessLink : public Link {
 public:
  explicit InProcessLink(FrameResponder& device, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000))
      : device_(device), timeout_(timeout) {}
  LinkResult transact(const Frame& request) override {
    auto answer = device_.answer(request);
    if (!answer.reply) return LinkResult::silent();
    if (answer.delay > timeout_) return LinkResult::silent("it answered too late");
    return {std::move(answer.reply), {}};
  }
  std::string describe() const override { return "sim"; }
  std::string endpoint() const override { return "the simulated device"; }
  // The device's burst frame of this moment: in this process the caller keeps the device's time, and so
  // the burst period too.
  std::optional<Frame> next_burst(std::chrono::steady_clock::time_point /*deadline*/) override {
    return device_.burst();
  }

 private:
  FrameResponder& device_;
  std::chrono::milliseconds timeout_;
};

}  // namespace hart
