#include "tools/qirhost/engine/deciding_values.h"

#include <set>

namespace qirhost {

void read_deciding_values(DeviceSession& device, VariableAccess& access, const std::wstring& variable) {
  std::set<std::wstring>& asked = device.host().context()->asked_missing;
  std::set<std::wstring> tried{variable};
  for (;;) {
    asked.clear();
    device.host().compute(variable);
    std::set<std::wstring> wanted;
    for (const auto& name : asked)
      if (tried.insert(name).second) wanted.insert(name);
    if (wanted.empty()) return;
    for (const auto& name : wanted) {
      try {
        access.read(name);
      } catch (const std::exception&) {
        // A value no command reads, or one the device does not give: computed without it, as before.
      }
    }
  }
}

}  // namespace qirhost
