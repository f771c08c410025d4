#include "tools/qirhost/monitor/sample_of.h"

#include <string>

namespace qirhost::monitor {

history::Sample sample_of(const plant::DynamicValues& values, history::Time time) {
  static const char* const kNames[] = {"PV", "SV", "TV", "QV"};
  history::Sample sample;
  sample.time = time;
  sample.readings.push_back({"loop_current", values.loop_current, "mA"});
  for (std::size_t i = 0; i < values.variables.size(); ++i) {
    const auto& variable = values.variables[i];
    // Command 3 names each unit by its code alone; the code is what the record can vouch for.
    if (variable)
      sample.readings.push_back({kNames[i], variable->value, "unit code " + std::to_string(variable->unit)});
  }
  return sample;
}

}  // namespace qirhost::monitor
