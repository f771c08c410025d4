// How frames reach a device and its replies come back: in process, over HART-IP, over a serial modem.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "hart/frame.h"

namespace hart {

struct LinkResult {
  std::optional<Frame> reply;  // nothing: no usable reply (`error` says why)
  std::string error;
};

class Link {
 public:
  virtual ~Link() = default;
  // Sends one request frame and waits for the reply to it.
  virtual LinkResult transact(const Frame& request) = 0;
  // "sim", "hart-ip://127.0.0.1:5094", "serial:/dev/ttyUSB0".
  virtual std::string describe() const = 0;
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
};

// The device in this process: each request goes straight to the responder. An answer that would come later
// than `timeout` counts as no answer; nothing waits.
class InProcessLink : public Link {
 public:
  explicit InProcessLink(FrameResponder& device, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000))
      : device_(device), timeout_(timeout) {}
  LinkResult transact(const Frame& request) override {
    auto answer = device_.answer(request);
    if (!answer.reply) return {std::nullopt, "the device gave no answer"};
    if (answer.delay > timeout_) return {std::nullopt, "the device answered too late"};
    return {std::move(answer.reply), {}};
  }
  std::string describe() const override { return "sim"; }

 private:
  FrameResponder& device_;
  std::chrono::milliseconds timeout_;
};

}  // namespace hart
