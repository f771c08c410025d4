// What the plant's monitor notices about its devices, as the store keeps it and the broker carries it: an
// event (a verdict changed, a configuration changed or drifted from the approved one, a device lost, back,
// or another device found where a known one was) and each device's last status.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qirhost::plant {

enum class EventKind {
  kVerdict,               // the verdict changed (Failure / Maintenance required / Check function / OK)
  kConfigurationChanged,  // the device says its configuration changed; a new version was uploaded
  kDrift,                 // the configuration differs from the approved data set
  kLost,                  // the device stopped answering
  kBack,                  // a lost device answers again
  kReplaced,              // another device answers at a known device's link and polling address
  kDropped,               // events or samples that could not be delivered were given up
};

// The names the store, the broker's payloads and the documentation use.
inline const char* event_kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::kVerdict: return "verdict";
    case EventKind::kConfigurationChanged: return "configuration_changed";
    case EventKind::kDrift: return "drift";
    case EventKind::kLost: return "lost";
    case EventKind::kBack: return "back";
    case EventKind::kReplaced: return "replaced";
    case EventKind::kDropped: return "dropped";
  }
  return "";
}

inline std::optional<EventKind> event_kind_from_name(const std::string& name) {
  for (auto kind : {EventKind::kVerdict, EventKind::kConfigurationChanged, EventKind::kDrift, EventKind::kLost,
                    EventKind::kBack, EventKind::kReplaced, EventKind::kDropped}) {
    if (name == event_kind_name(kind)) return kind;
  }
  return std::nullopt;
}

// A device of the plant: where the plant file puts it, and who answered there (command 0), once it did.
struct DeviceRef {
  std::string tag;   // the plant file's tag
  std::string area;  // the plant file's area; "" when none
  std::string link;  // as --device takes it: "hart-ip://127.0.0.1:5094", "serial:/dev/ttyUSB0"
  int polling_address = 0;
  std::optional<std::int64_t> manufacturer_id;
  std::optional<std::int64_t> device_type;
  std::optional<std::int64_t> device_id;
};

struct Event {
  std::int64_t id = 0;  // given by the store, in the order the events were kept
  std::string time;     // UTC, ISO 8601 with milliseconds: "2027-01-05T04:30:00.123Z"
  EventKind kind = EventKind::kVerdict;
  DeviceRef device;
  std::string verdict;   // the device's verdict after the event, in English ("OK"); "" when not known
  std::string previous;  // kVerdict: the verdict before; kReplaced: the identity that answered before
  std::string message;   // one English sentence for people: "FT-101: Failure (was OK)"
  // Kind-specific, as documented with the broker's payloads: kDrift {"values": [{"variable", "approved",
  // "device"}...]}, kConfigurationChanged {"version": N}, kDropped {"events": N, "samples": N}.
  nlohmann::json details = nlohmann::json::object();
  std::string host;  // the machine whose monitor noticed it
};

// The last known state of a device, kept by the broker for whoever subscribes later.
struct DeviceStatus {
  DeviceRef device;
  std::string verdict;                 // "" while the device never answered
  bool online = false;                 // answered the last poll
  std::string last_seen;               // UTC, ISO 8601 with milliseconds; "" while never seen
  std::string time;                    // when this status was taken
  bool configuration_changed = false;  // the device's configuration-changed bit (device_status 0x40)
  bool drift = false;                  // the configuration differs from the approved data set
};

}  // namespace qirhost::plant
