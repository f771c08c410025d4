/*
 * Keeps a map of open device sessions, shared with the requests that use them. open() finds or
 * creates one, a background thread drops those left idle, and stop() empties the map and ends the
 * thread. The mutex guards the map and the stop flag, and is released while a session is being
 * opened, since that can take long.
 */
#include "tools/qirhost/web/device_benches.h"

#include "qirhart/text.h"
#include "tools/qirhost/web/method_runs.h"

namespace qirhost::web {

DeviceBenches::Bench::Bench(const HostOptions& globals, const WorkbenchOptions& options, StopSignal& stopping)
    : workbench(globals, options, events, stopping), streams(events, [this] { workbench.methods().page_gone(); }) {}

DeviceBenches::Bench::~Bench() {
  // The order matters: the workbench stops while its hub and streams still exist. The streams'
  // thread calls page_gone() as it ends each stream, so it must be joined before the workbench is
  // destroyed.
  workbench.stop();
  events.close();
  streams.stop();
}

// The thread starts in the last initializer, when the mutex, the map and the flag it uses already
// exist.
DeviceBenches::DeviceBenches(const HostOptions& globals, WorkbenchOptions options,
                             std::vector<plant::DeviceRef> devices, StopSignal& stopping,
                             std::chrono::milliseconds idle)
    : globals_(globals),
      options_(std::move(options)),
      devices_(std::move(devices)),
      stopping_(stopping),
      idle_(idle),
      closer_([this] { close_idle(); }) {}

DeviceBenches::~DeviceBenches() { stop(); }

std::shared_ptr<DeviceBenches::Bench> DeviceBenches::open(std::size_t index) {
  if (index >= devices_.size())
    throw RequestError(404, "the plant lists no device " + std::to_string(index) + " (" +
                                std::to_string(devices_.size()) + " devices, from 0)");
  // Opening a session waits for the device: one device's page never waits for another's.
  std::unique_lock lock(mutex_);
  if (stopped_) throw RequestError(409, "the workbench is stopping");
  if (auto found = open_.find(index); found != open_.end()) {
    found->second->used = Clock::now();
    return found->second;
  }
  lock.unlock();
  // The lock is not needed here: the options and the device list do not change after construction.
  WorkbenchOptions options = options_;
  options.device.device = devices_[index].link;
  options.device.address = devices_[index].polling_address;
  std::shared_ptr<Bench> bench;
  try {
    bench = std::make_shared<Bench>(globals_, options, stopping_);
  } catch (const BadInput& error) {
    throw RequestError(502, devices_[index].tag + ": " + error.what());
  } catch (const std::exception& error) {
    // The device's side: its link cannot be opened, it does not answer.
    throw RequestError(502, devices_[index].tag + ": " + qirhart::describe_error(error));
  }
  lock.lock();
  // Two pages asking at once: the first one opened is kept.
  auto [kept, added] = open_.emplace(index, bench);
  // stop() may have run while the session was opening and has then already emptied the map, so an
  // entry added now would never be closed by it.
  if (stopped_) {
    open_.erase(index);
    throw RequestError(409, "the workbench is stopping");
  }
  return kept->second;
}

std::vector<std::size_t> DeviceBenches::open_ones() const {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> open;
  for (const auto& [index, bench] : open_) open.push_back(index);
  return open;
}

void DeviceBenches::stop() {
  std::map<std::size_t, std::shared_ptr<Bench>> closing;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    closing.swap(open_);
  }
  woken_.notify_all();
  // Joined without the mutex, which close_idle() needs to leave its wait. The early return above
  // keeps a second call from joining again.
  closer_.join();
  closing.clear();  // each ends here, or with the last request that holds it
}

void DeviceBenches::close_idle() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    // Wakes at least about once a second: with an idle time of 5 s, an unused bench goes roughly 5
    // to 6 s after its last use.
    woken_.wait_for(lock, std::min<std::chrono::milliseconds>(idle_, std::chrono::seconds(1)));
    std::vector<std::shared_ptr<Bench>> closing;
    const auto now = Clock::now();
    for (auto it = open_.begin(); it != open_.end();) {
      const Bench& bench = *it->second;
      // Nobody listens, nothing is being asked, and nothing was for a while.
      if (bench.events.streams() == 0 && it->second.use_count() == 1 && now - bench.used.load() >= idle_) {
        closing.push_back(std::move(it->second));
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
    lock.unlock();
    // Destroying a bench stops its workbench and joins a thread, so it happens unlocked and other
    // devices' pages need not wait.
    closing.clear();
    lock.lock();
  }
}

}  // namespace qirhost::web
