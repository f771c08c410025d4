// What a value entry of a method run takes, so that a prompt says it and refuses what the device would
// refuse before it is sent.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hart/definitions.h"
#include "hart/value_store.h"
#include "qirhart/session.h"
#include "tools/qirhost/engine/dialogue/value_entry.h"

namespace qirhost {

struct EntryLimits {
  std::optional<double> min;
  std::optional<double> max;
};

// What the value entered stands for: a level the method then fixes the loop current at (the loop test), or
// a reading of the current taken from a reference meter (the D/A trim), which may lie anywhere: the device
// judges a reading ("too low", "too high") and the method asks again.
enum class EntryMeaning { kLevel, kReading };

// The component's own limits of the variable; where it gives none for the loop current a method fixes
// (the value command 40 carries) and the entry is a level, the levels the output can give: 3.8 mA up to
// 20.5 mA, or 25 mA with the current span "4-20 mA (25 mA)" (current_range 1), as the component's help of
// the span says. `value_of` gives the device's values the limits depend on (a run reads what it does not
// hold yet).
using ValueOf = std::function<host::Variant(const std::wstring& name)>;
EntryLimits entry_limits(hart::Definitions& definitions, const hart::VariableDef& def, const hart::ValueStore& values,
                         const ValueOf& value_of, EntryMeaning meaning = EntryMeaning::kLevel);

// The D/A trim's value entries are the reference meter's readings; every other method's are levels.
EntryMeaning entry_meaning_in(const host::WText& method);

class MethodRun;
class ValueDisplay;

// What a value prompt of `run` tells about its variable: label, unit and range (entry_limits) or entries in
// the language of `shown_in`, computed under the values the host holds when it asks; a value the limits
// depend on and the host does not hold is read as the run reads. Both front ends ask with it.
EntryFactsSource entry_facts_of(qirhart::Session& session, hart::Definitions& shown_in, ValueDisplay& display,
                                MethodRun& run);

}  // namespace qirhost
