// The plant's monitor: every device of a plant file polled on one event loop thread, each through the one
// asynchronous link of its link (devices behind a link share it, one request at a time, the link's pace
// kept), at its own interval. Each poll asks command 0 at the device's polling address, then 48 and 3 at
// its unique address; what it gives goes to the device's DeviceWatch, and the watch's events and statuses
// go on: to the store (through the record writer's thread), to the broker, and to whoever asked to be told
// (the command line prints the events, the workbench shows them and the statuses).
// Where a watch says an upload is due, the configuration is read by the engine's upload job on a worker
// thread (a few at a time), kept as the device's next configuration version and compared with the
// approved data set the plant file names: where values differ, a drift event names them.
//
//   qirhost::monitor::Monitor monitor(globals, plant, plant_file, settings, outputs);
//   asio::signal_set signals(monitor.loop(), SIGINT, SIGTERM);
//   signals.async_wait([&](auto, int) { monitor.stop(); });
//   monitor.run();  // returns once stopped: the uploads ended, the links closed
//   writer.close(...); publisher.close(...);
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/plant/plant_event.h"
#include "tools/qirhost/engine/plant/plant_file.h"

namespace asio {
class io_context;
}

namespace qirhost::mqtt {
class Publisher;
}

namespace qirhost::monitor {

class RecordWriter;

struct MonitorSettings {
  std::optional<double> interval;             // seconds, for every device, over the plant file's
  std::chrono::milliseconds link_timeout{0};  // each answer's; zero: the links' own
  std::chrono::milliseconds link_gap{0};      // the least time between two requests on one link
  int misses_until_lost = 3;
  std::size_t uploads_at_once = 2;  // each holds two sessions of the component while it runs
  std::string language = "en";      // of the comparison's value texts
};

// Where the monitor's findings go; each may be left out.
struct MonitorOutputs {
  RecordWriter* writer = nullptr;
  mqtt::Publisher* publisher = nullptr;
  // Each event as it happens, on the loop's thread (the command line prints it): must not block.
  std::function<void(const plant::Event&)> event;
  // Each device's status as it changes (verdict, online, drift), on the loop's thread: must not block.
  std::function<void(const plant::DeviceStatus&)> status;
};

class Monitor {
 public:
  // Opens the component's session the verdicts are judged with and a link for each link of the plant's
  // monitored devices (the connections themselves open with the first poll). Devices the plant file
  // does not mark for monitoring, and those on the in-process simulated device, are passed over, each
  // said in `globals`' notices. Throws BadInput for a plant with nothing to monitor or a component that
  // cannot be loaded.
  Monitor(const HostOptions& globals, const plant::Plant& plant, const std::filesystem::path& plant_file,
          MonitorSettings settings, MonitorOutputs outputs);
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // The loop every link and timer lives on, for the caller's own work on it (signals).
  asio::io_context& loop();
  // Polls until stop(), on the calling thread; returns once the uploads under way ended and every link closed.
  void run();
  // From any thread: no poll or upload starts after it; the ones under way end with their request.
  void stop();

  std::size_t devices() const;
  std::size_t links() const;
  // Each device's last status, on the loop's thread or once run() returned.
  std::vector<plant::DeviceStatus> statuses() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qirhost::monitor
