/*
 * Settles the bounds of an entry in order of preference: the variable's own limits, then the
 * output's levels when the request of command 40 carries the variable, then none. The span is
 * asked for only on the second path, because value_of may have to read the device for it.
 */
#include "tools/qirhost/engine/entry_limits.h"

#include <algorithm>

#include "host/values.h"

namespace qirhost {
namespace {

constexpr int kFixedCurrentCommand = 40;
constexpr double kLowestCurrent = 3.8;  // mA: below it the device answers "value too low"
constexpr double kHighestCurrent = 20.5;
constexpr double kHighestCurrentWideSpan = 25.0;
constexpr int kWideSpan = 1;  // current_range "4-20 mA (25 mA)"

bool fixes_the_loop_current(hart::Definitions& definitions, const std::wstring& name, const hart::ValueStore& values) {
  const auto command = definitions.command(kFixedCurrentCommand, values);
  return command && std::any_of(command->request.begin(), command->request.end(),
                                [&](const hart::DataItemDef& item) { return !item.constant && item.variable == name; });
}

}  // namespace

EntryLimits entry_limits(hart::Definitions& definitions, const hart::VariableDef& def, const hart::ValueStore& values,
                         const ValueOf& value_of) {
  // One declared bound is enough to keep the output's levels out: a variable with only a minimum
  // keeps an open maximum.
  if (def.min || def.max || !fixes_the_loop_current(definitions, def.name, values)) return {def.min, def.max};
  const host::Variant span = value_of(L"current_range");
  // A span that is not a number counts as the narrow one, so the ceiling is then 20.5 mA.
  const bool wide = host::is_number(span) && host::to_double(span) == kWideSpan;
  return {kLowestCurrent, wide ? kHighestCurrentWideSpan : kHighestCurrent};
}

}  // namespace qirhost
