// The device's own rule beyond the command definitions: a value it holds keeps its quantity when its unit,
// or the barrel kind that unit counts in, changes.
#pragma once

#include "hart/value_store.h"

namespace sim {

// Converts the values measured in the unit `variable` selects, before `variable` takes `new_value`: a new
// flow unit (`flow_units`) converts the flow values, a new volume unit (`pulse_output_units`) the volumes,
// a new length unit (`length_units`) the tube diameter, a new barrel kind (`us_conversion_code`) every
// value whose unit is gallon- or barrel-based. Answers false, converting nothing, when `new_value` is no
// unit (or barrel kind) the device offers there; true for every other variable, which converts nothing.
// Values held in a unit the device does not know stay as they are.
bool convert_for_unit_change(hart::ValueStore& values, const host::WText& variable, const host::Variant& new_value);

}  // namespace sim
