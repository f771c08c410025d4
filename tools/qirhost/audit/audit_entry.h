// One record of the audit trail: a value sent to a device (by a write, a download or a method's command),
// or a method run. Values are kept as the host displayed them, with their unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qirhost::audit {

// Whose device: as command 0 and the tag named it when the value was sent.
struct Device {
  std::optional<std::int64_t> manufacturer_id;
  std::optional<std::int64_t> device_type;
  std::optional<std::int64_t> device_id;
  std::string tag;
};

enum class Kind { kChange, kRun };

struct Entry {
  std::int64_t id = 0;  // given by the database, in the order the records were made
  Kind kind = Kind::kChange;
  std::string time;    // UTC, ISO 8601 with milliseconds; a run's start
  std::string source;  // "write", "download" or "run"
  Device device;
  // A change.
  std::string variable;
  std::string before;  // what the host read before sending; empty when unknown
  std::string after;   // what the read-back confirmed; empty when nothing was confirmed
  std::optional<int> command;
  std::optional<int> response_code;  // nothing when the device did not answer
  std::string outcome;  // confirmed, refused, unconfirmed, unknown, set to nearest; sent (a method's command)
  // A run: the method, its end and exit status; a method's change names its run.
  std::string method;
  std::string ended;
  std::optional<int> exit_status;
  std::optional<std::int64_t> run;
};

// The lock codes are secrets: the trail says that they changed, never what they were or became.
inline bool is_secret(const std::string& variable) { return variable == "customer_code" || variable == "code_entry"; }
inline constexpr const char* kChanged = "(changed)";

}  // namespace qirhost::audit
