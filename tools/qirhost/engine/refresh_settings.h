// How often a connected host refreshes what it shows: the component's connection menu holds the periods as
// values of the host's own (`__QIR__DynAvailTime`: 0, or 5 to 60 s, for the values that change by
// themselves; `__QIR__StaticAvailTime`: 0, or 120 to 3600 s, for the rest; 0 is never). The device never
// sees them: the host keeps them and an engineer changes them in the menu.
#pragma once

#include <chrono>

#include "hart/value_store.h"

namespace qirhost {

inline constexpr const wchar_t* kDynamicRefresh = L"__QIR__DynAvailTime";
inline constexpr const wchar_t* kStaticRefresh = L"__QIR__StaticAvailTime";

struct RefreshPeriods {
  std::chrono::duration<double> dynamic{0};  // zero: never
  std::chrono::duration<double> fixed{0};    // the static values'; zero: never
};

// What a host starts with where nothing is held yet: dynamic values every 5 s (the shortest the menu
// offers), static ones every 5 minutes.
void hold_default_refresh(hart::ValueStore& values);

// The periods as held; a period not held, or no number, is zero.
RefreshPeriods refresh_periods(const hart::ValueStore& values);

}  // namespace qirhost
