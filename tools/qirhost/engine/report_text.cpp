// The report as plain text, for a terminal and for scripts: a few "Key: value" lines, then each section
// as a "[title]" line (a menu inside another titled by both: "[Group Select / System Units]") and its
// values, one a line: two blanks, the variable's name, its label, its value with unit, in columns aligned
// throughout the report (docs/report.md).
#include <algorithm>
#include <sstream>

#include "tools/qirhost/engine/report.h"

namespace qirhost {
namespace {

// Characters, not bytes: labels in other languages carry letters of several bytes.
std::size_t width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t to) {
  return text + std::string(to > width(text) ? to - width(text) : 0, ' ');
}

std::string value_of(const ReportRow& row) {
  std::string value = row.value;
  if (!row.unit.empty()) value += " " + row.unit;
  if (!row.valid) value += " [not valid]";
  return value;
}

std::string trimmed_front(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

std::string report_text(const Report& report) {
  std::vector<const ReportSection*> sections = {&report.identity, &report.header};
  for (const auto& section : report.sections) sections.push_back(&section);
  std::size_t name_width = 0, label_width = 0;
  for (const auto* section : sections) {
    for (const auto& row : section->rows) {
      name_width = std::max(name_width, width(row.name));
      label_width = std::max(label_width, width(row.label));
    }
  }

  std::ostringstream out;
  out << "Configuration report: " << report.tag << "\n"
      << "Made: " << report.made << "\n"
      << "Source: " << report.source << "\n"
      << "Component: " << report.library << " " << trimmed_front(report.version) << "\n"
      << "Language: " << report.language << "\n";
  if (!report.calibration.empty()) out << "Last calibration: " << report.calibration << "\n";
  std::vector<std::string> path;  // the titles of the open menus, outermost first
  for (const auto* section : sections) {
    path.resize(static_cast<std::size_t>(std::max(section->depth - 1, 0)));
    path.push_back(section->title);
    if (section->rows.empty()) continue;
    std::string title;
    for (const auto& part : path) title += (title.empty() ? "" : " / ") + part;
    out << "\n[" << title << "]\n";
    for (const auto& row : section->rows)
      out << "  " << padded(row.name, name_width) << "  " << padded(row.label, label_width) << "  " << value_of(row)
          << "\n";
  }
  return out.str();
}

}  // namespace qirhost
