// The report as one HTML5 page that needs nothing else: inline style, no script, no outside link. It
// reads on screen and prints on A4, each menu's table kept on one page where it fits, with the help text
// of every variable beside its value.
#include <sstream>

#include "tools/qirhost/engine/markup_text.h"
#include "tools/qirhost/engine/report.h"

namespace qirhost {
namespace {

// clang-format off
constexpr const char* kStyle =
    "@page { size: A4; margin: 15mm 14mm 18mm 14mm; }\n"
    "body { font-family: \"DejaVu Sans\", Arial, sans-serif; font-size: 9.5pt; color: #000; background: #fff;"
    " max-width: 182mm; margin: 1em auto; padding: 0 1em; }\n"
    "@media print { body { margin: 0; padding: 0; max-width: none; } }\n"
    "h1 { font-size: 15pt; margin: 0 0 0.5em; }\n"
    "h2 { font-size: 12pt; margin: 1.2em 0 0.3em; border-bottom: 1.5pt solid #000; }\n"
    "h3 { font-size: 10.5pt; margin: 1em 0 0.3em; }\n"
    "h2, h3 { break-after: avoid; page-break-after: avoid; }\n"
    "section { break-inside: avoid; page-break-inside: avoid; }\n"
    "table { border-collapse: collapse; width: 100%; break-inside: avoid; page-break-inside: avoid; }\n"
    "tr { break-inside: avoid; page-break-inside: avoid; }\n"
    "th, td { text-align: left; vertical-align: top; padding: 2pt 4pt; border-bottom: 0.5pt solid #999; }\n"
    "th { font-size: 8.5pt; background: #eee; }\n"
    "table.about th { width: 25%; background: none; font-size: 9.5pt; }\n"
    "td.variable { width: 30%; } td.value { width: 22%; } td.unit { width: 10%; }\n"
    ".name { font-family: \"DejaVu Sans Mono\", monospace; font-size: 7.5pt; color: #444; }\n"
    "td.help { font-size: 8pt; color: #333; white-space: pre-line; }\n"
    "tr.invalid td.value { color: #666; font-style: italic; }\n";
// clang-format on

// The page's language as HTML names it; the component's `kt` texts are Japanese in Latin letters.
std::string html_language(const std::string& language) { return language == "kt" ? "ja-Latn" : language; }

void section_html(std::ostringstream& out, const ReportSection& section) {
  const char* heading = section.depth <= 1 ? "h2" : "h3";
  // A menu that only holds other menus is a heading kept with the first of them.
  if (section.rows.empty()) {
    out << "<" << heading << ">" << markup_text(section.title) << "</" << heading << ">\n";
    return;
  }
  out << "<section>\n<" << heading << ">" << markup_text(section.title) << "</" << heading << ">\n"
      << "<table>\n<thead><tr><th>Variable</th><th>Value</th><th>Unit</th><th>Help</th></tr></thead>\n<tbody>\n";
  for (const auto& row : section.rows) {
    out << (row.valid ? "<tr>" : "<tr class=\"invalid\">") << "<td class=\"variable\">" << markup_text(row.label)
        << "<br><span class=\"name\">" << markup_text(row.name) << "</span></td><td class=\"value\">"
        << markup_text(row.value) << (row.valid ? "" : " (not valid)") << "</td><td class=\"unit\">"
        << markup_text(row.unit) << "</td><td class=\"help\">" << markup_text(row.help) << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string report_html(const Report& report) {
  std::string version = report.version;
  version.erase(0, version.find_first_not_of(' '));
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"" << markup_text(html_language(report.language)) << "\">\n<head>\n"
      << "<meta charset=\"utf-8\">\n"
      << "<title>Configuration report " << markup_text(report.tag) << ", " << markup_text(report.made.substr(0, 10))
      << "</title>\n<style>\n"
      << kStyle << "</style>\n</head>\n<body>\n"
      << "<h1>Configuration report: " << markup_text(report.tag) << "</h1>\n"
      << "<table class=\"about\">\n"
      << "<tr><th>Made</th><td>" << markup_text(report.made) << "</td></tr>\n"
      << "<tr><th>Source</th><td>" << markup_text(report.source) << "</td></tr>\n"
      << "<tr><th>Component</th><td>" << markup_text(report.library) << ", version " << markup_text(version)
      << "</td></tr>\n"
      << "<tr><th>Language</th><td>" << markup_text(report.language) << "</td></tr>\n";
  if (!report.calibration.empty())
    out << "<tr><th>Last calibration</th><td>" << markup_text(report.calibration) << "</td></tr>\n";
  out << "</table>\n";
  section_html(out, report.identity);
  section_html(out, report.header);
  for (const auto& section : report.sections) section_html(out, section);
  out << "</body>\n</html>\n";
  return out.str();
}

}  // namespace qirhost
