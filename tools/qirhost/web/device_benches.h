// The workbench of each device of a plant, as the plant's list opens them: a device's own session over
// its link, opened when a page first asks for the device's view (under /devices/N/, N its place in the
// list), and closed once no page has listened to it or asked it anything for a while (its page went back
// to the list, or was closed). Each has its own event stream, so that a page of one device hears nothing
// of another.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/qirhost/engine/plant/plant_event.h"
#include "tools/qirhost/web/event_hub.h"
#include "tools/qirhost/web/event_streams.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {

class DeviceBenches {
 public:
  using Clock = std::chrono::steady_clock;

  struct Bench {
    Bench(const HostOptions& globals, const WorkbenchOptions& options, StopSignal& stopping);
    ~Bench();
    EventHub events;
    Workbench workbench;
    EventStreams streams;
    std::atomic<Clock::time_point> used{Clock::now()};
  };

  // `options`: every device's workbench's but the device, which is each device's link and polling address.
  DeviceBenches(const HostOptions& globals, WorkbenchOptions options, std::vector<plant::DeviceRef> devices,
                StopSignal& stopping, std::chrono::milliseconds idle);
  ~DeviceBenches();
  DeviceBenches(const DeviceBenches&) = delete;
  DeviceBenches& operator=(const DeviceBenches&) = delete;

  // The workbench of the device at `index`, opened now unless open: RequestError 404 for no such device,
  // 409 once stopping; what opening the session throws otherwise. Holding it keeps it open.
  std::shared_ptr<Bench> open(std::size_t index);
  // Which are open now, by index.
  std::vector<std::size_t> open_ones() const;
  // Closes every one (a method running ends through its abort methods first); none opens after.
  void stop();

 private:
  void close_idle();

  const HostOptions& globals_;
  WorkbenchOptions options_;
  std::vector<plant::DeviceRef> devices_;
  StopSignal& stopping_;
  std::chrono::milliseconds idle_;
  mutable std::mutex mutex_;  // what follows
  std::condition_variable woken_;
  std::map<std::size_t, std::shared_ptr<Bench>> open_;
  bool stopped_ = false;
  std::thread closer_;
};

}  // namespace qirhost::web
