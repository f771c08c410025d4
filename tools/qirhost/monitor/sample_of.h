// Command 3's values as a history sample: the loop current and the dynamic variables the reply carried.
#pragma once

#include "tools/qirhost/engine/history/samples.h"
#include "tools/qirhost/engine/plant/device_watch.h"

namespace qirhost::monitor {

// The history's names of the values command 3 gives: "loop_current", then "PV", "SV", "TV", "QV".
history::Sample sample_of(const plant::DynamicValues& values, history::Time time);

}  // namespace qirhost::monitor
