// The plant as the workbench shows it with --plant: every device the monitor inside the workbench watches,
// with its last status, and the plant's events. The monitor hands each status change and event here on its
// loop's thread; every page hears of them on the event stream at once (`plant_device`, `plant_event`), and
// a page that opens asks for the list and for the latest events the store keeps.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/plant/plant_event.h"
#include "tools/qirhost/web/event_hub.h"

namespace qirhost::store {
class Store;
}

namespace qirhost::web {

class PlantView {
 public:
  // The events most a page asks for at once.
  static constexpr std::size_t kMostEvents = 1000;

  // `store`: where the monitor keeps the events, read here (a handle of its own: the monitor's writer keeps
  // its own); none: the events since the workbench started, as the monitor gave them.
  PlantView(EventHub& events, std::vector<plant::DeviceStatus> devices, store::Store* store);

  // From the monitor's loop: they never block beyond the hub's lock.
  void status_changed(const plant::DeviceStatus& status);
  void event_happened(const plant::Event& event);

  // {"devices": [status, ...]} in the plant file's order (each as the broker's status payload, with "view":
  // the address of the device's workbench, /devices/N/).
  Json devices() const;
  // {"events": [event, ...]}: the latest `limit`, newest first. Throws store::StoreError.
  Json events(std::size_t limit) const;

 private:
  EventHub& hub_;
  store::Store* store_;
  mutable std::mutex mutex_;  // what follows; the store is used by one request at a time
  std::vector<plant::DeviceStatus> devices_;
  std::deque<plant::Event> recent_;  // newest first, without a store

  Json device_json(std::size_t index) const;
};

}  // namespace qirhost::web
