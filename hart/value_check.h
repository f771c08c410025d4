// Whether a value fits a variable as the component describes it under the current values: the type (a
// number, a whole number the type's bytes hold, a text), the enumeration entries or bits, the minimum and
// maximum, the text length and the characters packed ASCII carries, a real calendar date. Every value that
// comes from a person or a file is checked here before the host sends it or takes it into a method run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hart/definitions.h"

namespace hart {

// Why `value` does not fit `def`, naming the variable and what it accepts ("flow_damping_value must be
// between 0.01 and 100 s"); nothing when it fits. `unit` is the unit the limits are shown in (may be empty).
std::optional<std::string> value_refusal(const VariableDef& def, const host::Variant& value,
                                         std::string_view unit = {});

// The value in the form the device keeps it: packed-ASCII text in capitals (the host sends lower-case
// letters as capitals, as every HART host does), everything else unchanged.
host::Variant as_device_keeps(const VariableDef& def, const host::Variant& value);

// A real date of the Gregorian calendar.
bool is_calendar_date(int year, int month, int day);

}  // namespace hart
