// What a host program reads of the component's items before it shows them: the item's state computed
// afresh for the values the host holds now, as plain values (item_state.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "qirhart/item_state.h"
#include "qirhart/session.h"

namespace qirhart {

// The state of the item of that kind and name after computing it (a failing request reaches the caller);
// nothing when no item of that kind has the name.
template <class State>
std::optional<State> computed_state(Session& session, const host::WText& name, std::int16_t kind) {
  if (!session.item(name, kind)) return std::nullopt;
  session.compute(name);
  const ItemState state = item_state(*session.item(name, kind));
  const State* found = std::get_if<State>(&state);
  return found ? std::optional<State>(*found) : std::nullopt;
}

// Whether the component set qualifier `index` of a menu entry.
inline bool qualified(const MenuItemState& entry, std::int16_t index) {
  return std::find(entry.qualifiers.begin(), entry.qualifiers.end(), index) != entry.qualifiers.end();
}

// Index to referenced item name of an array, computed afresh; empty when no array has the name.
std::map<std::int32_t, host::WText> array_elements(Session& session, const host::WText& array);

}  // namespace qirhart
