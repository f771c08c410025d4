// The topics the plant's events and statuses are published on (docs/mqtt.md): PREFIX/devices/TAG/events,
// PREFIX/devices/TAG/status (retained) and PREFIX/plant/events for what concerns no one device.
#pragma once

#include <string>

namespace qirhost::mqtt {

// A device's tag as one topic level: letters, digits and "-._~" as they are, every other byte (of the
// UTF-8 text) as %XX, so that '/', '+', '#', spaces and control characters never reach a topic and a
// subscriber gets the tag back by percent-decoding. An empty tag is an empty level.
std::string topic_level(const std::string& tag);

std::string device_events_topic(const std::string& prefix, const std::string& tag);
std::string device_status_topic(const std::string& prefix, const std::string& tag);
std::string plant_events_topic(const std::string& prefix);

}  // namespace qirhost::mqtt
