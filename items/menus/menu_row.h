// A menu as data: its label and its entries in display order, interpreted by the menu engine.
//
// Most entries name a fixed item. Two kinds of entry are decided when the menu is computed: the status
// sub-menu, which follows the device-specific status bytes, and the entries that name whatever a member of
// the host's `DTMData` collection refers to.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "items/common/procedure.h"

namespace component::menus {

// Qualifier indexes an entry sets (IMenuItem.Qualifier): 0 shows the value, 1 makes the entry read-only.
enum Qualifiers : std::uint8_t {
  kPlain = 0,
  kValue = 1 << 0,
  kReadOnly = 1 << 1,
  kValueReadOnly = kValue | kReadOnly,
};

enum class Source {
  Item,           // the named item of the given kind
  StatusSubMenu,  // flow_root_status_normal or flow_root_status_error, from the four status bytes
  DtmMember,      // the item the named member of the collection DTMData refers to
};

struct Entry {
  const wchar_t* name;  // item name; the member name for DtmMember; unused for StatusSubMenu
  host::RefKind kind;
  std::uint8_t qualifiers;
  Source source = Source::Item;
};

inline Entry variable(const wchar_t* name, std::uint8_t qualifiers = kPlain) {
  return {name, host::kVariableRef, qualifiers};
}
inline Entry menu(const wchar_t* name) { return {name, host::kMenuRef, kPlain}; }
inline Entry method(const wchar_t* name) { return {name, host::kMethodRef, kPlain}; }
inline Entry status_sub_menu() { return {nullptr, host::kMenuRef, kReadOnly, Source::StatusSubMenu}; }
inline Entry dtm_member(const wchar_t* member, std::uint8_t qualifiers = kPlain) {
  return {member, host::kVariableRef, qualifiers, Source::DtmMember};
}

// Variable entries that all carry the same qualifiers, in the order given.
std::vector<Entry> variables(std::uint8_t qualifiers, std::initializer_list<const wchar_t*> names);

struct MenuRow {
  const wchar_t* name;
  const wchar_t* label;  // nullptr: the menu has no label and the procedure makes no label call
  std::vector<Entry> entries;
};

// The 32 menus in registration order.
const std::vector<MenuRow>& menu_rows();

}  // namespace component::menus
