// Command 3's values as a history sample: the loop current and the dynamic variables the reply carried,
// each in its unit as the rest of the host shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/qirhost/engine/history/samples.h"
#include "tools/qirhost/engine/plant/device_watch.h"

namespace qirhart {
class Session;
}

namespace qirhost::monitor {

// The units the component offers, by unit code, in the words a trend or a read shows them ("Cum/h", "l/s"):
// command 3 names each unit by its code alone.
class UnitSymbols {
 public:
  UnitSymbols() = default;
  // `session` must be initialised; it is read here only.
  explicit UnitSymbols(qirhart::Session& session);
  // The unit's symbol; "unit code N" for a code the component offers for none of its unit variables.
  std::string of(int code) const;

 private:
  std::map<std::int32_t, std::string> symbols_;
};

// The history's names of the values command 3 gives: "loop_current", then "PV", "SV", "TV", "QV".
history::Sample sample_of(const plant::DynamicValues& values, history::Time time, const UnitSymbols& units);

}  // namespace qirhost::monitor
