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

}  // namespace qirhost::mqtt
