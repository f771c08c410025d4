// A data set made and edited without a device. The component judges an offline value as it judges one
// written online: under the data set's values, with every change of one edit planned together, and a
// change that moves another value out of what the component accepts is refused.
#pragma once

#include <string>
#include <vector>

#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {

// The simulated device's configuration as it starts, marked as made offline: a data set an engineer edits
// into a device's. The lock codes are left out unless `with_codes`.
DataSet new_offline_data_set(const HostOptions& globals, bool with_codes);

// A value whose number a unit change converted (or, keeping the numbers, left as it was), as shown before
// and after.
struct OfflineConversion {
  std::wstring name;
  std::string before;
  std::string after;
};

struct OfflineChanges {
  std::vector<Shown> changed;                  // each value set, as the data set now shows it
  std::vector<OfflineConversion> conversions;  // the values given in a unit that changed
};

// Sets the values ("NAME=VALUE") in the data set FILE and writes it whole. Throws BadInput (FILE left as
// it was) for a file that cannot be read or written, a name the data set does not hold or may not change,
// and a value the component refuses, the changed one or another it would now refuse. A value whose
// validity the change turns is kept and told to the notices. With `keep_numbers`, a unit changed leaves
// the numbers of the values given in it as they were instead of converting them as the device does.
OfflineChanges edit_data_set(const HostOptions& globals, const std::string& file,
                             const std::vector<std::string>& assignments, bool keep_numbers);

}  // namespace qirhost
