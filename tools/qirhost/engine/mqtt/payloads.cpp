#include "tools/qirhost/engine/mqtt/payloads.h"

namespace qirhost::mqtt {
namespace {

// An identity the device has not yet given (it never answered) is null, not 0, which is a valid number.
nlohmann::json number_or_null(const std::optional<std::int64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json device_json(const plant::DeviceRef& device) {
  return {{"tag", device.tag},
          {"area", device.area},
          {"link", device.link},
          {"polling_address", device.polling_address},
          {"manufacturer_id", number_or_null(device.manufacturer_id)},
          {"device_type", number_or_null(device.device_type)},
          {"device_id", number_or_null(device.device_id)}};
}

nlohmann::json event_json(const plant::Event& event) {
  return {{"format", kEventFormat},
          {"id", event.id},
          {"time", event.time},
          {"kind", plant::event_kind_name(event.kind)},
          {"device", device_json(event.device)},
          {"verdict", event.verdict},
          {"previous", event.previous},
          {"message", event.message},
          {"details", event.details.is_object() ? event.details : nlohmann::json::object()},
          {"host", event.host}};
}

nlohmann::json status_json(const plant::DeviceStatus& status) {
  return {{"format", kStatusFormat},
          {"device", device_json(status.device)},
          {"verdict", status.verdict},
          {"online", status.online},
          {"last_seen", status.last_seen},
          {"time", status.time},
          {"configuration_changed", status.configuration_changed},
          {"drift", status.drift}};
}

std::string payload_text(const nlohmann::json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qirhost::mqtt
