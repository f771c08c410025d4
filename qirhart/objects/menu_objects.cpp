/*
 * Records and stores menu labels, entries and their qualifiers. Entries are ordered in a
 * MenuItemList, which is then handed to a Menu; the menu shares that list, so later additions show
 * up in it.
 */
#include "qirhart/objects/menu_objects.h"

namespace qirhart {

void MenuItem::Reference(const host::Ptr<host::IItemRef>& ref) {
  record("Reference", ref);
  reference_ = ref;
}

// Setting an index again overwrites its earlier value.
void MenuItem::Qualifier(std::int16_t index, host::VBool value) {
  record("Qualifier", index, BoolArg{value});
  qualifiers_[index] = value;
}

// A before of 1 puts the entry first, any other value puts it last; after is only recorded.
void MenuItemList::Add(const host::Ptr<host::IMenuItem>& item, std::int32_t before, std::int32_t after) {
  record("Add", item, before, after);
  add_ordered(items_, item, before);
}

void Menu::Init(const host::Ptr<host::IItemRef>& ref) {
  record("Init", ref);
  reference_ = ref;
}

host::Ptr<host::IItem> Menu::AsItem() {
  record("AsItem");
  return view();
}

void Menu::Label(const host::WText& text) {
  record("Label", text);
  label_ = text;
}

void Menu::SetItems(const host::Ptr<host::IMenuItemList>& items) {
  record("SetItems", items);
  items_ = items;
}

host::Ptr<host::IMenuItemList> Menu::Items() {
  record("Items");
  return items_;
}

host::Ptr<host::IObject> Menu::as_object() { return std::dynamic_pointer_cast<host::IMenu>(shared_from_this()); }

}  // namespace qirhart
