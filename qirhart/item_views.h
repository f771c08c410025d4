// What a host program reads of the component's computed items, as plain values: the host objects stay
// inside this library, and a program never depends on how they hold their state.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/values.h"
#include "qirhart/session.h"

namespace qirhart {

struct ItemName {
  host::WText name;
  std::int16_t kind = -1;  // host::RefKind; -1 when the reference carries none
};

struct MenuEntryView {
  std::optional<ItemName> ref;              // nothing for an empty entry
  std::map<std::int16_t, bool> qualifiers;  // by index, as the component set them
  bool qualified(std::int16_t index) const {
    auto it = qualifiers.find(index);
    return it != qualifiers.end() && it->second;
  }
};

struct MenuView {
  std::optional<host::WText> label;
  std::vector<MenuEntryView> entries;
};

struct MethodView {
  std::optional<host::WText> label;
  std::optional<host::WText> help;
  bool valid = true;
};

struct UnitRelationView {
  std::optional<host::WText> unit;  // the unit variable
  std::vector<host::WText> dependents;
};

// Each computes the item first, as a host does before showing it (a failing request reaches the caller),
// and answers nothing when no item of that kind has the name.
std::optional<MenuView> menu_view(Session& session, const host::WText& name);
std::optional<MethodView> method_view(Session& session, const host::WText& name);
std::optional<UnitRelationView> unit_relation_view(Session& session, const host::WText& name);
// Index to referenced item name; empty when no array has the name.
std::map<std::int32_t, host::WText> array_elements(Session& session, const host::WText& array);

}  // namespace qirhart
