// The audit trail as `qirhost audit` lists it: one line a record, or one JSON array (docs/audit.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/qirhost/audit/audit_entry.h"

namespace qirhost::audit {

// TIME  DEVICE-ID  TAG  VARIABLE  BEFORE -> AFTER  command N/RC  OUTCOME; a run names its method instead of
// a variable, its start and end instead of the values, and its exit status.
std::string listing_line(const Entry& entry);
nlohmann::ordered_json listing_json(const Entry& entry);

}  // namespace qirhost::audit
