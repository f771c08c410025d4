// What the host reads before it shows or checks a variable: the component decides a variable's range,
// handling and validity from other values (a range is valid only while dual range is on), and a host that
// has not read those yet would show the variable as the component computes it for missing values. The
// host sees which values a computation asked for and did not find, reads them, and computes again, so
// that `read a b` and `read b a` answer the same.
#pragma once

#include <string>

#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {

// Reads each value the component asks for to decide `variable` and the host does not hold, as long as
// new ones turn up (each at most once; values no command reads stay missing).
void read_deciding_values(DeviceSession& device, VariableAccess& access, const std::wstring& variable);

}  // namespace qirhost
