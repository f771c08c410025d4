// What a trend samples and how: the numeric variables of a menu (the component's trend menu unless the
// engineer names another), read each time with the fewest commands that carry them all (read_plan.h).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tools/qirhost/device_session.h"
#include "tools/qirhost/history/samples.h"
#include "tools/qirhost/read_plan.h"
#include "tools/qirhost/value_display.h"
#include "tools/qirhost/variable_access.h"

namespace qirhost {

// The menu the component names for the host's trend (its standard menu entry 4).
std::wstring trend_menu(qirhart::Session& host);

// The variables of `menu` that hold numbers, in menu order; texts and dates cannot be drawn and are left
// out with a note. Throws UsageError for a menu that does not exist or has no such variable.
std::vector<std::wstring> trend_variables(DeviceSession& device, const std::wstring& menu);

// How often the host refreshes dynamic values: the dynamic refresh period of the component's connection
// menu as the host holds it, or 5 s when it is 0 (no refresh) or not held.
std::chrono::duration<double> default_trend_interval(DeviceSession& device);

class TrendSampler {
 public:
  // Variables no command of the device reads are left out with a note; throws UsageError when that leaves
  // none.
  TrendSampler(DeviceSession& device, std::vector<std::wstring> variables);

  const std::vector<std::wstring>& variables() const { return variables_; }
  const ReadPlan& plan() const { return plan_; }

  // Sends the planned reads and answers the values, stamped `time`. Throws DeviceRefusal when the device
  // does not answer or refuses; a warning code goes to standard error when it first appears.
  history::Sample take(history::Time time);

 private:
  // Units whose values none of the planned reads carries are read once, after the first sample.
  void read_missing_units();

  DeviceSession& device_;
  VariableAccess access_;
  ValueDisplay display_;
  std::vector<std::wstring> variables_;
  ReadPlan plan_;
  std::map<int, int> warned_;  // command to the warning code last told
  bool units_read_ = false;
};

}  // namespace qirhost
