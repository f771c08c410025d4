/*
 * Writes samples as CSV text. The header and line functions return text without a line end, so a
 * caller can write line by line as samples come; write_csv joins them for a whole table and adds
 * the line ends.
 */
#include "tools/qirhost/engine/history/sample_csv.h"

#include <charconv>
#include <cmath>

#include "tools/qirhost/engine/audit/audit_time.h"

namespace qirhost::history {

std::string number_text(double value) {
  char text[32];
  // Most device values travel as 4-byte floats: written as such, they read as the device means them.
  const auto narrow = static_cast<float>(value);
  // The float 12.34 widened to double is about 12.34000015; narrowing gives it back exactly, so it
  // is written as 12.34. The double 0.1 does not survive narrowing and is written as a double.
  const bool is_float = std::isfinite(value) && static_cast<double>(narrow) == value;
  const auto end = is_float ? std::to_chars(text, text + sizeof text, narrow).ptr
                            : std::to_chars(text, text + sizeof text, value).ptr;
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(text, end);
}

std::string csv_header(const std::vector<std::string>& variables) {
  std::string line = "time";
  for (const auto& variable : variables) line += "," + variable;
  return line;
}

std::string csv_line(Time time, const std::vector<std::optional<double>>& values) {
  std::string line = audit::utc_text(time);
  for (const auto& value : values) {
    // The comma comes even without a value, which keeps the columns in place: 1.5, nothing, 2 ends
    // the line with ",1.5,,2".
    line += ',';
    if (value) line += number_text(*value);
  }
  return line;
}

void write_csv(std::ostream& out, const SampleTable& table) {
  out << csv_header(table.variables) << '\n';
  for (const auto& row : table.rows) out << csv_line(row.time, row.values) << '\n';
}

}  // namespace qirhost::history
