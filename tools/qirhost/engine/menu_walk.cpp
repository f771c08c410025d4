/*
 * Walks a menu tree by recursion and hands it to a visitor as a stream of calls. menu() and item()
 * call each other, one level deeper for entries, and share a set of the names open on the current
 * path, which ends loops.
 */
#include "tools/qirhost/engine/menu_walk.h"

#include <set>

#include "qirhart/item_views.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/languages.h"

namespace qirhost {
namespace {

constexpr int kDeepestMenu = 8;

class Walk {
 public:
  Walk(qirhart::Session& host, MenuVisitor& visitor) : host_(host), visitor_(visitor) {}

  void menu(const host::WText& name, int depth) {
    // A name already open fails to insert, so in A > B > A the second A gets neither enter nor
    // leave. Depth is tested first, so a menu turned away for it is never left in the set.
    if (depth > kDeepestMenu || !open_.insert(name).second) return;
    auto menu = qirhart::computed_state<qirhart::MenuState>(host_, name, host::kMenuRef);
    // A menu without computed state is still entered and left, so the visitor's calls stay paired.
    visitor_.enter(name, menu ? menu->label : std::nullopt, depth);
    if (menu) {
      for (const auto& entry : menu->items) item(entry, depth + 1);
    }
    visitor_.leave(name, depth);
    // Closing the name lets the same menu appear again in another branch.
    open_.erase(name);
  }

 private:
  void item(const qirhart::MenuItemState& entry, int depth) {
    if (!entry.ref || !entry.ref->name || entry.ref->name->empty()) return visitor_.other(L"", depth);
    const host::WText& name = *entry.ref->name;
    switch (entry.ref->kind.value_or(-1)) {
      case host::kMenuRef: return menu(name, depth);
      case host::kMethodRef: return visitor_.method(name, depth);
      case host::kVariableRef: return visitor_.variable(name, entry, depth);
      default: return visitor_.other(name, depth);
    }
  }

  qirhart::Session& host_;
  MenuVisitor& visitor_;
  std::set<host::WText> open_;  // the menus being walked, outermost first
};

}  // namespace

void walk_menu(qirhart::Session& host, const host::WText& menu, MenuVisitor& visitor, int depth) {
  Walk(host, visitor).menu(menu, depth);
}

std::string label_or_name(const std::optional<host::WText>& label, const host::WText& name,
                          const std::string& language) {
  std::string text = text_in(label, language);
  return text.empty() ? qirhart::utf8(name) : text;
}

}  // namespace qirhost
