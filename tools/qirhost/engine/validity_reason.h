// Why the component holds a variable not valid, in words an engineer acts on: the value of another
// variable that would make it valid ("valid when Dual Range is On"), found by trying each entry of the
// enumerations its attributes depend on, or the bound of an integer it depends on ("valid when amp_sw_rev
// is at least 30100").
#pragma once

#include <string>
#include <vector>

#include "hart/definitions.h"
#include "qirhart/session.h"

namespace qirhost {

// The values the component looks up while it computes the item: computed once with none held, every lookup
// is one it misses.
std::vector<host::WText> looked_up_values(qirhart::Session& host, const host::WText& name);

// "valid when Dual Range is On" (each entry that makes it valid, joined by "or"), "valid when X is at least
// N" (or at most); "not valid under the values of Dual Range" when no single entry or bound does; "" for a variable that is valid or depends on nothing. Computed
// over the values the host holds; they are left as they were.
std::string why_not_valid(qirhart::Session& host, const host::WText& name, const std::string& language);

}  // namespace qirhost
