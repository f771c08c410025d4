// What a trend samples and how: the numeric variables of a menu (the component's trend menu unless the
// engineer names another), read each time with the fewest commands that carry them all (read_plan.h).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/history/samples.h"
#include "tools/qirhost/engine/read_plan.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {

// The menu the component names for the host's trend (its standard menu entry 4).
std::wstring trend_menu(qirhart::Session& host);

// The variables of `menu` that hold numbers, in menu order; texts and dates cannot be drawn and are left
// out with a note. Throws BadInput for a menu that does not exist or has no such variable.
std::vector<std::wstring> trend_variables(DeviceSession& device, const std::wstring& menu);

// How often the host refreshes dynamic values: the dynamic refresh period as the host holds it
// (refresh_settings.h), or 5 s when it is 0 (no refresh) or not held.
std::chrono::duration<double> default_trend_interval(DeviceSession& device);

class TrendSampler {
 public:
  // Variables no command of the device reads are left out with a note; throws BadInput when that leaves
  // none.
  TrendSampler(DeviceSession& device, std::vector<std::wstring> variables);

  const std::vector<std::wstring>& variables() const { return variables_; }
  const ReadPlan& plan() const { return plan_; }

  // Sends the planned reads and answers the values, stamped `time`. Throws DeviceRefusal when the device
  // does not answer or refuses; a warning code goes to standard error when it first appears.
  history::Sample take(history::Time time);

  // For a trend from burst frames: throws BadInput unless one reply of `command` carries every variable.
  void require_carried_by(int command) const;
  // The values a burst frame carries, stamped `time`; nothing for a frame of another device or command.
  std::optional<history::Sample> take(const hart::Frame& burst, history::Time time);

 private:
  void warn(int command, int code);
  history::Sample sample(history::Time time);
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

// Burst mode for the time of a trend: the device bursts `command` (108, then 109 turns burst mode on), and
// burst mode is turned off again (109) however the trend ends. The device cannot be asked what it had
// before, so it is left with burst mode off.
class BurstMode {
 public:
  // Throws DeviceRefusal when the device refuses either command.
  BurstMode(DeviceSession& device, int command);
  ~BurstMode();
  BurstMode(const BurstMode&) = delete;
  BurstMode& operator=(const BurstMode&) = delete;

 private:
  void set(int mode);
  DeviceSession& device_;
  VariableAccess access_;
};

}  // namespace qirhost
