// Samples as CSV, the same from a running trend and from the historian: the header `time,VAR,...`, then
// one line per sample, the time in UTC (ISO 8601 with milliseconds), each value as the shortest number that
// reads back to the device's value, an empty field where a variable has none.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/qirhost/engine/history/samples.h"

namespace qirhost::history {

// 12.34 for the float the device sent as 12.34; 0.1 for the double 0.1.
std::string number_text(double value);

std::string csv_header(const std::vector<std::string>& variables);
std::string csv_line(Time time, const std::vector<std::optional<double>>& values);

// The header and every row.
void write_csv(std::ostream& out, const SampleTable& table);

}  // namespace qirhost::history
