/*
 * Keeps the last status of the plant's devices and hands statuses and events to the pages in the
 * broker's payload form. What the monitor reports is recorded under the mutex and published once
 * it is released; the requests for the list read the same records under that mutex. Without a
 * store the events are remembered here, with one they are read back from it.
 */
#include "tools/qirhost/web/plant_view.h"

#include "tools/qirhost/engine/mqtt/payloads.h"
#include "tools/qirhost/engine/store/store.h"

namespace qirhost::web {
namespace {

// A device of the plant is where it is: a device replaced there is the same row.
bool same_place(const plant::DeviceRef& a, const plant::DeviceRef& b) {
  return a.link == b.link && a.polling_address == b.polling_address;
}

// As the broker carries it, with any stray bytes of a device's text replaced rather than the row lost.
Json payload(const Json& json) { return Json::parse(mqtt::payload_text(json)); }

}  // namespace

PlantView::PlantView(EventHub& events, std::vector<plant::DeviceStatus> devices, store::Store* store)
    : hub_(events), store_(store), devices_(std::move(devices)) {}

void PlantView::status_changed(const plant::DeviceStatus& status) {
  Json changed;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t index = 0; index < devices_.size(); ++index) {
      if (!same_place(devices_[index].device, status.device)) continue;
      devices_[index] = status;
      changed = device_json(index);
    }
  }
  // A status whose link and polling address match no row leaves `changed` null, and no page hears
  // of it.
  if (!changed.is_null()) hub_.publish("plant_device", changed);
}

// The caller holds mutex_. The index is also the device's number in its address, so rows are
// replaced in place and never moved: the third is /devices/2/.
Json PlantView::device_json(std::size_t index) const {
  Json json = payload(mqtt::status_json(devices_[index]));
  json["view"] = "/devices/" + std::to_string(index) + "/";
  return json;
}

void PlantView::event_happened(const plant::Event& event) {
  if (!store_) {
    std::lock_guard lock(mutex_);
    recent_.push_front(event);
    if (recent_.size() > kMostEvents) recent_.pop_back();
  }
  hub_.publish("plant_event", payload(mqtt::event_json(event)));
}

Json PlantView::devices() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (std::size_t index = 0; index < devices_.size(); ++index) list.push_back(device_json(index));
  return {{"devices", list}};
}

Json PlantView::events(std::size_t limit) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  if (store_) {
    audit::Page page;
    page.latest = limit;
    // Walked from the back below, so that the answer has the order recent_ already has.
    const auto kept = store_->events({}, page);
    for (auto event = kept.rbegin(); event != kept.rend(); ++event) list.push_back(payload(mqtt::event_json(*event)));
  } else {
    for (std::size_t i = 0; i < recent_.size() && i < limit; ++i) list.push_back(payload(mqtt::event_json(recent_[i])));
  }
  return {{"events", list}};
}

}  // namespace qirhost::web
