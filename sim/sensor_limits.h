// The flow the sensor can measure, held in the device's flow unit: the bounds of the ranges and of the other
// flow settings the device takes.
#pragma once

#include "hart/value_store.h"

namespace sim {

struct SensorLimits {
  double lower, upper, minimum_span;
};
SensorLimits sensor_limits(const hart::ValueStore& values);

enum class FlowBound { Inside, TooHigh, TooLow };

// How `value` for the flow setting `variable` stands against the sensor: above the upper sensor limit it is
// too high; below the lower one, or as the end of an output's range closer than the minimum span to where
// that range starts, too low. Inside for a variable the sensor does not bound.
FlowBound flow_bound(const hart::ValueStore& values, const host::WText& variable, double value);

}  // namespace sim
