// The order in which the devices behind one link are polled: one request at a time on the link, each
// device at its own interval, and of the devices due the one due longest goes first. A poll falls due an
// interval after the poll before it was due, so a device keeps its cadence while the link keeps up; when
// the link cannot, every device is due and they take turns. A device that does not answer is due next an
// interval after its try ended: its tries wait out the link's timeout, and they never push it ahead of the
// devices that answer, so a silent device does not starve the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace qirhost::plant {

class LinkSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;
  using Interval = std::chrono::duration<double>;

  // A device polled every `interval`, first at `first_due`; answers its number in this schedule (0, 1, ...).
  std::size_t add(Interval interval, Time first_due);

  // The device to poll now: the one due longest at `now`. Nothing while a poll is on the link or none is
  // due. The caller polls it and then calls finished().
  std::optional<std::size_t> start(Time now);
  // The poll on the link ended at `now`; `answered` false when the device did not answer.
  void finished(Time now, bool answered);

  // When start() gives the next device; nothing while a poll is on the link or no device is scheduled.
  std::optional<Time> next_due() const;
  bool busy() const { return polling_.has_value(); }
  std::size_t size() const { return devices_.size(); }

 private:
  struct Device {
    std::chrono::steady_clock::duration interval;
    Time due;
  };
  void enqueue(std::size_t device, Time due);

  std::vector<Device> devices_;
  // Due time, then the order they were queued in (so that devices due at one time take turns), then device.
  std::set<std::tuple<Time, std::uint64_t, std::size_t>> queue_;
  std::uint64_t queued_ = 0;
  std::optional<std::size_t> polling_;
};

}  // namespace qirhost::plant
