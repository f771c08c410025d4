// A timer with a thread of its own, for what must happen while the caller waits elsewhere (a session's
// keep-alive while the engineer thinks at a prompt).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace hart {

class BackgroundTimer {
 public:
  // `due` runs on the timer's thread when the time last set has come.
  explicit BackgroundTimer(std::function<void()> due);
  // Stops the thread, after a `due` in progress has returned.
  ~BackgroundTimer();
  BackgroundTimer(const BackgroundTimer&) = delete;
  BackgroundTimer& operator=(const BackgroundTimer&) = delete;

  // From any thread, `due` included; replaces the time set before.
  void at(std::chrono::steady_clock::time_point when);
  void cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hart
