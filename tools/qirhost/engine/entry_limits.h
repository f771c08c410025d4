// What a value entry of a method run takes, so that a prompt says it and refuses what the device would
// refuse before it is sent.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hart/definitions.h"
#include "hart/value_store.h"

namespace qirhost {

struct EntryLimits {
  std::optional<double> min;
  std::optional<double> max;
};

// The component's own limits of the variable; where it gives none for the loop current a method fixes
// (the value command 40 carries), the levels the output can give: 3.8 mA up to 20.5 mA, or 25 mA with the
// current span "4-20 mA (25 mA)" (current_range 1), as the component's help of the span says.
// `value_of` gives the device's values the limits depend on (a run reads what it does not hold yet).
using ValueOf = std::function<host::Variant(const std::wstring& name)>;
EntryLimits entry_limits(hart::Definitions& definitions, const hart::VariableDef& def, const hart::ValueStore& values,
                         const ValueOf& value_of);

}  // namespace qirhost
