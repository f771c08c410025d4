// The JSON the broker carries (docs/mqtt.md). Each payload names its "format", whose number grows only
// when a field changes its meaning or goes away; fields may be added within a format.
#pragma once

#include <nlohmann/json.hpp>

#include "tools/qirhost/engine/plant/plant_event.h"

namespace qirhost::mqtt {

inline constexpr const char* kEventFormat = "qirhost.event/1";
inline constexpr const char* kStatusFormat = "qirhost.status/1";

nlohmann::json device_json(const plant::DeviceRef& device);
nlohmann::json event_json(const plant::Event& event);
nlohmann::json status_json(const plant::DeviceStatus& status);

// Compact JSON; a text that is no valid UTF-8 (a tag read from a device in another code page) has its
// stray bytes replaced, rather than the event lost.
std::string payload_text(const nlohmann::json& payload);

}  // namespace qirhost::mqtt
