// Menus and their entries.
#pragma once

#include "qirhart/objects/variable_objects.h"

namespace qirhart {

// One menu entry: it points to an item by reference and does not hold the item itself. The
// reference is null until set.
class MenuItem final : public host::IMenuItem, public HostObject {
 public:
  static constexpr const char* kInterface = "IMenuItem";
  explicit MenuItem(Context context) : HostObject(std::move(context), kInterface) {}
  void Reference(const host::Ptr<host::IItemRef>& ref) override;
  void Qualifier(std::int16_t index, host::VBool value) override;

  const host::Ptr<host::IItemRef>& reference() const { return reference_; }
  // Keyed by the index given to Qualifier, holding the VBool as passed.
  const FlagSet& qualifiers() const { return qualifiers_; }

 private:
  host::Ptr<host::IItemRef> reference_;
  FlagSet qualifiers_;
};

// Entries in display-list order as built by Add, which can put an entry at the front or the end
// but not in between.
class MenuItemList final : public host::IMenuItemList, public HostObject {
 public:
  static constexpr const char* kInterface = "IMenuItemList";
  explicit MenuItemList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::IMenuItem>& item, std::int32_t before, std::int32_t after) override;
  const std::vector<host::Ptr<host::IMenuItem>>& items() const { return items_; }

 private:
  std::vector<host::Ptr<host::IMenuItem>> items_;
};

// A menu item with a label and a shared entry list. AsItem and as_object need the menu to be owned
// by a shared pointer, as make_object provides.
class Menu final : public host::IMenu, public ItemObject {
 public:
  static constexpr const char* kInterface = "IMenu";
  // The context can be moved here because no member of Menu needs it, unlike in Command.
  explicit Menu(Context context) : ItemObject(std::move(context), kInterface) {}
  void Init(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> AsItem() override;
  void Label(const host::WText& text) override;
  void SetItems(const host::Ptr<host::IMenuItemList>& items) override;
  host::Ptr<host::IMenuItemList> Items() override;

  host::Ptr<host::IObject> as_object() override;

  const std::optional<host::WText>& label() const { return label_; }
  // Null until SetItems is called, which differs from a list that was set but holds no entries.
  const host::Ptr<host::IMenuItemList>& items() const { return items_; }

 private:
  std::optional<host::WText> label_;
  host::Ptr<host::IMenuItemList> items_;
};

}  // namespace qirhart
