// Walking a menu as a host shows it: the menu, then each entry in order, a sub-menu depth first. A menu
// met again inside itself is not entered (a menu tree that loops would never end), and the walk stops at
// a depth no menu of the device reaches. Every view of menus (show, compare, report) walks through here and
// decides only what it does with each entry.
#pragma once

#include <optional>

#include "qirhart/item_state.h"
#include "qirhart/session.h"

namespace qirhost {

class MenuVisitor {
 public:
  virtual ~MenuVisitor() = default;
  // `label` is the menu's whole multi-language label; nothing when the menu has none (or no such menu).
  virtual void enter(const host::WText& name, const std::optional<host::WText>& label, int depth) = 0;
  virtual void leave(const host::WText& /*name*/, int /*depth*/) {}
  virtual void variable(const host::WText& name, const qirhart::MenuItemState& entry, int depth) = 0;
  virtual void method(const host::WText& /*name*/, int /*depth*/) {}
  // An entry that refers to nothing (`name` empty), or to an item of another kind.
  virtual void other(const host::WText& /*name*/, int /*depth*/) {}
};

// Entries get the depth of their menu plus one; the menu itself `depth`.
void walk_menu(qirhart::Session& host, const host::WText& menu, MenuVisitor& visitor, int depth = 0);

// A menu's or another item's label in `language`, or its name when it has none.
std::string label_or_name(const std::optional<host::WText>& label, const host::WText& name,
                          const std::string& language = "en");

}  // namespace qirhost
