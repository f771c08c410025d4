// A configuration report as an engineer files it: what was reported (device or data set), with which
// component, the device's identity and header, then each menu of the component's printed configuration
// with its values. Made once, then written as plain text or as a printable HTML page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "qirhart/session.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {

struct ReportRow {
  std::string name;
  std::string label;
  std::string value;  // in its display format; a lock code's value is never here
  std::string unit;
  std::string help;
  bool valid = true;
};

struct ReportSection {
  std::string title;
  int depth = 1;  // 1 for a menu of the printed configuration, 2 for a menu inside it, ...
  std::vector<ReportRow> rows;
};

struct Report {
  std::string tag;
  std::string made;     // when the report was made, UTC, YYYY-MM-DDTHH:MM:SSZ
  std::string source;   // "device on ..." or "data set FILE (offline, created ...)"
  std::string library;  // the component's library and version
  std::string version;
  std::string language;  // of the component's texts
  // The device's last calibration in the audit trail, as `qirhost audit --calibrations` lists it; "" when
  // there is none (or the report is of a data set).
  std::string calibration;
  ReportSection identity;
  ReportSection header;
  std::vector<ReportSection> sections;  // in the order of the printed configuration, depth first
};

// What the lock codes show instead of their values.
inline constexpr const char* kLockCodeShown = "(not shown)";

// Which variables go into the report: all, or (offline) those the data set holds.
using ReportFilter = std::function<bool(const std::wstring& name)>;

// The report's parts from the values `host` holds. `shown_in` gives the variables' texts in the report's
// language (qirhart::SessionDefinitions made with it).
class ReportMaker {
 public:
  ReportMaker(qirhart::Session& host, hart::Definitions& shown_in, std::string language, ReportFilter filter);

  // The identity variables a device reports (those of the data set's device block).
  static const std::vector<std::wstring>& identity_variables();

  ReportSection identity();
  // The variables of `menu` and its sub-menus as one section, titled by the menu's label.
  ReportSection flat(const std::wstring& menu);
  // One section for each menu of `menu` (not `menu` itself unless it lists values), depth first; a menu
  // with no row in it or below it is left out.
  std::vector<ReportSection> sections(const std::wstring& menu);

  ReportRow row(const std::wstring& name);
  const std::string& language() const { return language_; }

 private:
  qirhart::Session& host_;
  hart::Definitions& shown_in_;
  ValueDisplay display_;
  std::string language_;
  ReportFilter filter_;
};

// Every variable a report of these menus shows (menus walked as the report walks them), each once.
std::vector<std::wstring> reported_variables(qirhart::Session& host, const std::vector<std::wstring>& menus);

std::string report_text(const Report& report);
std::string report_html(const Report& report);

}  // namespace qirhost
