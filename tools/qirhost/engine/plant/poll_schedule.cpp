/*
 * Keeps the waiting devices in a set ordered by due time: start() takes the first entry out and
 * finished() puts it back with a new due time, so the device being polled is never in the queue.
 */
#include "tools/qirhost/engine/plant/poll_schedule.h"

#include <algorithm>

namespace qirhost::plant {

std::size_t LinkSchedule::add(Interval interval, Time first_due) {
  devices_.push_back({std::chrono::duration_cast<Clock::duration>(interval), first_due});
  enqueue(devices_.size() - 1, first_due);
  return devices_.size() - 1;
}

void LinkSchedule::enqueue(std::size_t device, Time due) {
  devices_[device].due = due;
  queue_.emplace(due, queued_++, device);
}

std::optional<std::size_t> LinkSchedule::start(Time now) {
  if (polling_ || queue_.empty() || std::get<0>(*queue_.begin()) > now) return std::nullopt;
  polling_ = std::get<2>(*queue_.begin());
  queue_.erase(queue_.begin());
  return polling_;
}

void LinkSchedule::finished(Time now, bool answered) {
  if (!polling_) return;
  // With a 10 s interval and a poll due at 100 s, an answer at 103 s makes the next due 110 s, an
  // answer at 115 s makes it 115 s, and no answer by 103 s makes it 113 s.
  Device& device = devices_[*polling_];
  // On cadence while the link keeps up; behind the devices already waiting when it does not.
  const Time due = answered ? std::max(device.due + device.interval, now) : now + device.interval;
  enqueue(*polling_, due);
  polling_.reset();
}

std::optional<LinkSchedule::Time> LinkSchedule::next_due() const {
  if (polling_ || queue_.empty()) return std::nullopt;
  return std::get<0>(*queue_.begin());
}

}  // namespace qirhost::plant
