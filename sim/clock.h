// The simulated device's sense of time: real time when it serves a host, a hand-driven clock in tests.
#pragma once

#include <chrono>
#include <mutex>

namespace sim {

using Seconds = std::chrono::duration<double>;

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since the device was powered up.
  virtual Seconds now() = 0;
};

class SteadyClock : public Clock {
 public:
  Seconds now() override { return std::chrono::steady_clock::now() - start_; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualClock : public Clock {
 public:
  Seconds now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void advance(Seconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }

 private:
  std::mutex mutex_;
  Seconds now_{0};
};

}  // namespace sim
