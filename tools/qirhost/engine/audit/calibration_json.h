// A calibration's points as JSON: how the trail keeps them in one column, and how `qirhost audit --json`
// lists them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit/audit_entry.h"

namespace qirhost::audit {

nlohmann::ordered_json points_json(const std::vector<CalibrationPoint>& points);
// The points of a column points_json wrote; none for a text that is no such JSON.
std::vector<CalibrationPoint> points_of(const std::string& text);

}  // namespace qirhost::audit
