// The host's status display: the device's status bytes, each set bit with its text, the status classes
// (how the condition is to be taken: hardware or process, correctable or not, a mode) and the output
// classes (which outputs it makes bad, and whether they are in manual mode), and one verdict an engineer
// reads first.
#pragma once

#include <string>
#include <vector>

#include "qirhart/session.h"
#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {

enum class Verdict { kOk, kCheckFunction, kMaintenanceRequired, kFailure };

// "OK", "Check function", "Maintenance required", "Failure"; in `language` where the host speaks it (JSON
// always takes the English words).
std::string verdict_text(Verdict verdict, const std::string& language = "en");
// "dynamic variable", "analog output", "all outputs" (as JSON has them) in `language`.
std::string output_kind_text(const std::string& kind, const std::string& language);

struct OutputClassShown {
  std::string kind;  // "dynamic variable", "analog output", "all outputs"
  bool manual = false;
  bool bad = false;
};

struct StatusBitShown {
  int bit = 0;
  std::string text;
  std::vector<std::string> classes;  // "Hardware", "Uncorrectable", ...
  std::vector<OutputClassShown> outputs;
};

struct StatusByte {
  std::string variable;      // device_status, xmtr_specific_status_0 to _3
  std::optional<int> value;  // nothing when the host does not hold it
  std::vector<StatusBitShown> set_bits;
};

struct DeviceHealth {
  Verdict verdict = Verdict::kOk;
  std::vector<StatusByte> bytes;
};

// The status variables the health is made of, in the order shown.
const std::vector<const wchar_t*>& status_variables();

// From the values the host holds (bits of a byte it does not hold count as clear), texts in `language`.
// Failure: the device reports a malfunction (device_status 0x80), or a set bit makes an output bad or is
// uncorrectable; maintenance required: a set bit of class Hardware or Correctable; check function: a set
// bit of class Mode or State, or an output in manual mode (a fixed loop current); otherwise OK.
DeviceHealth device_health(qirhart::Session& host, const std::string& language);
// The same with the status bytes as `bytes` holds them (what the last replies carried).
DeviceHealth device_health(qirhart::Session& host, const std::string& language, const hart::ValueStore& bytes);

Json health_json(const DeviceHealth& health);

// Reads the status bytes and the write protection the host does not hold yet through the fewest commands; every reply
// carries the device status byte, and after each the header's read action runs. Throws DeviceRefusal.
void read_status(DeviceSession& device, VariableAccess& access);

// The status display as one JSON object: the health, the header status and the write protection, read as
// read_status reads them. Throws DeviceRefusal.
Json status_display_json(DeviceSession& device, const std::string& language);
// The same reading nothing, the status bytes as `bytes` holds them: what the replies of others (a method's)
// brought.
Json held_status_display_json(DeviceSession& device, const std::string& language, const hart::ValueStore& bytes);

}  // namespace qirhost
