// The audit trail as `qirhost audit` lists it: one line a record, or one JSON array (docs/audit.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/qirhost/engine/audit/audit_entry.h"

namespace qirhost::audit {

// TIME  DEVICE-ID  TAG  VARIABLE  BEFORE -> AFTER  command N/RC  OUTCOME  sent VALUE  by ACCOUNT@HOST as USER
// reason: TEXT; a run names its method instead of a variable, its start and end instead of the values, and
// its exit status. Who and why close the line, where the record has them.
std::string listing_line(const Entry& entry);
nlohmann::ordered_json listing_json(const Entry& entry);

// TIME  DEVICE-ID  TAG  calibration METHOD  OUTCOME  then each point, who and why.
std::string calibration_line(const Calibration& calibration);
nlohmann::ordered_json calibration_json(const Calibration& calibration);
// One point as the listing and the report say it: "4 mA: found 4.02, trims 45 4.02/0, left 4".
std::string point_text(const CalibrationPoint& point);

}  // namespace qirhost::audit
