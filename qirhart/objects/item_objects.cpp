/*
 * Implements references, the two lists of them and the item view that leads from a generic item to
 * its specific interface. Component calls are recorded and get plain defaults for unset values,
 * while read_ref and read_refs read the same state unrecorded and keep unset apart from set. The
 * view holds no item data: it asks its owner for the reference and for each cast.
 */
#include "qirhart/objects/item_objects.h"

#include <string>

namespace qirhart {
namespace {

host::Ptr<host::IItemRef> item_at(const std::vector<host::Ptr<host::IItemRef>>& refs, std::int32_t index,
                                  const wchar_t* operation) {
  // Positions count from 0: with two references, 0 and 1 succeed while -1 and 2 throw. An empty
  // list throws for every index. Callers record first, so a failing call is in the record too.
  if (index < 0 || static_cast<std::size_t>(index) >= refs.size()) {
    throw host::HostError(host::kInvalidArgument, operation, L"no item at index " + std::to_wstring(index));
  }
  return refs[static_cast<std::size_t>(index)];
}

}  // namespace

void ItemRef::Set(const host::WText& name, std::int16_t kind) {
  record("Set", name, kind);
  name_ = name;
  kind_ = kind;
}

host::WText ItemRef::Name() {
  record("Name");
  return name_.value_or(host::WText());
}

// An unset kind becomes -1 here; kind() keeps the difference between unset and a stored -1.
std::int16_t ItemRef::Kind() {
  record("Kind");
  return kind_.value_or(-1);
}

// A known reference that was never set still yields a value, with an empty name and no kind;
// nullopt means there was no ItemRef to read.
std::optional<RefValue> read_ref(const host::Ptr<host::IItemRef>& ref) {
  const auto* known = concrete<ItemRef>(ref);
  if (!known) return std::nullopt;
  return RefValue{known->name().value_or(host::WText()), known->kind()};
}

// Unreadable references keep their place as nullopt, so result i belongs to refs[i].
std::vector<std::optional<RefValue>> read_refs(const std::vector<host::Ptr<host::IItemRef>>& refs) {
  std::vector<std::optional<RefValue>> values;
  values.reserve(refs.size());
  for (const auto& ref : refs) values.push_back(read_ref(ref));
  return values;
}

void NameList::Add(const host::Ptr<host::IItemRef>& ref) {
  record("Add", ref);
  refs_.push_back(ref);
}

std::int32_t NameList::Count() {
  record("Count");
  return static_cast<std::int32_t>(refs_.size());
}

host::Ptr<host::IItemRef> NameList::Item(std::int32_t index) {
  record("Item", index);
  return item_at(refs_, index, L"INameList.Item");
}

void ItemRefList::Add(const host::Ptr<host::IItemRef>& ref) {
  record("Add", ref);
  refs_.push_back(ref);
}

std::int32_t ItemRefList::Count() {
  record("Count");
  return static_cast<std::int32_t>(refs_.size());
}

host::Ptr<host::IItemRef> ItemRefList::Item(std::int32_t index) {
  record("Item", index);
  return item_at(refs_, index, L"IItemRefList.Item");
}

host::Ptr<host::IItemRef> ItemView::Reference() {
  record("Reference");
  return owner_.reference();
}

// Null when the owner is another kind of item: the view of a Menu gives null here and the menu
// from AsMenu. The other casts below work alike.
host::Ptr<host::IVariable> ItemView::AsVariable() {
  record("AsVariable");
  return owner_as<host::IVariable>();
}

host::Ptr<host::ICommand> ItemView::AsCommand() {
  record("AsCommand");
  return owner_as<host::ICommand>();
}

host::Ptr<host::IMenu> ItemView::AsMenu() {
  record("AsMenu");
  return owner_as<host::IMenu>();
}

host::Ptr<host::IMethod> ItemView::AsMethod() {
  record("AsMethod");
  return owner_as<host::IMethod>();
}

host::Ptr<host::IArray> ItemView::AsArray() {
  record("AsArray");
  return owner_as<host::IArray>();
}

host::Ptr<host::ICollection> ItemView::AsCollection() {
  record("AsCollection");
  return owner_as<host::ICollection>();
}

}  // namespace qirhart
