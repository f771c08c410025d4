// Menus and their entries.
#pragma once

#include "host/items.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

class IMenuItem : public IObject {
 public:
  static constexpr const char* kClassName = "MenuItem";
  virtual void Reference(const Ptr<IItemRef>& ref) = 0;
  virtual void Qualifier(std::int16_t index, VBool value) = 0;  // 0 show value, 1 read-only
};

class IMenuItemList : public IObject {
 public:
  static constexpr const char* kClassName = "MenuItemList";
  virtual void Add(const Ptr<IMenuItem>& item, std::int32_t before, std::int32_t after) = 0;
};

class IMenu : public IObject {
 public:
  static constexpr const char* kClassName = "Menu";
  virtual void Init(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Label(const WText& text) = 0;
  virtual void SetItems(const Ptr<IMenuItemList>& items) = 0;
  virtual Ptr<IMenuItemList> Items() = 0;
};

}  // namespace host

#pragma GCC visibility pop
