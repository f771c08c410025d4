// One record of the audit trail: a value sent to a device (by a write, a download or a method's command),
// or a method run. Values are kept as the host displayed them, with their unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qirhost::audit {

// Whose device: as command 0 and the tag named it when the value was sent.
struct Device {
  std::optional<std::int64_t> manufacturer_id;
  std::optional<std::int64_t> device_type;
  std::optional<std::int64_t> device_id;
  std::string tag;
};

// Who made a record: the account the process ran under and the machine, as the system names them, and the
// name the engineer gave (--user), kept beside them since anyone may type any name.
struct Who {
  std::string account;
  std::string host;
  std::string user;  // empty when none was given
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
  std::string sent;    // what the request carried, decoded from the frame that went on the line
  std::string after;   // what the device holds afterwards as far as it said: read back, else its reply's echo
  std::optional<int> command;
  std::optional<int> response_code;  // nothing when the device did not answer
  std::string outcome;  // confirmed, refused, unconfirmed, unknown, set to nearest; sent (a method's command)
  // A run: the method, its end and exit status; a method's change names its run.
  std::string method;
  std::string ended;
  std::optional<int> exit_status;
  std::optional<std::int64_t> run;
  // Who, and why (--reason, or the workbench request's "reason"); empty in records of older qirhost.
  Who who;
  std::string reason;
};

// One point of a calibration: a level the method fixed the loop current at, with the reference meter's
// readings entered there and what the trim commands sent; as found is the first reading, as left the
// level the engineer confirmed the meter to show. Values as the host displays them; "" where the method
// has none.
struct CalibrationPoint {
  std::string level;     // the current the device was fixed at (as sent)
  std::string answered;  // the level the device answered it is fixed at ("" without an answer)
  std::optional<int> response_code;
  std::vector<std::string> readings;
  struct Trim {
    int command = 0;
    std::string value;  // as sent
    std::optional<int> response_code;
  };
  std::vector<Trim> trims;
  std::string as_found;
  std::string as_left;
};

// What a calibrating method run (the loop test, the D/A trim) leaves: its points, in order.
struct Calibration {
  std::int64_t id = 0;
  std::int64_t run = 0;  // the run's record
  std::string time;      // when the run ended
  std::string method;
  std::string outcome;   // the run's
  Device device;
  std::vector<CalibrationPoint> points;
  Who who;
  std::string reason;
};

// The lock codes are secrets: the trail says that they changed, never what they were or became.
inline bool is_secret(const std::string& variable) { return variable == "customer_code" || variable == "code_entry"; }
inline constexpr const char* kChanged = "(changed)";

}  // namespace qirhost::audit
