/*
 * Maps an item name to its kind through one hash table, filled from the catalogue's name lists on
 * the first lookup and only read afterwards.
 */
#include "entry/item_index.h"

#include <unordered_map>

#include "items/common/catalogue.h"

namespace component {
namespace {

using Index = std::unordered_map<std::wstring_view, host::RefKind>;

// Item names are unique across kinds, so one table answers every kind.
Index build_index() {
  // The keys are views, not copies, so the catalogue's text must outlive this table. emplace keeps
  // the first entry, so a repeated name would stay with the kind added earliest.
  Index index;
  auto add = [&index](const auto& names, host::RefKind kind) {
    for (std::wstring_view name : names) index.emplace(name, kind);
  };
  add(variable_names(), host::kVariableRef);
  add(command_names(), host::kCommandRef);
  add(menu_names(), host::kMenuRef);
  add(method_names(), host::kMethodRef);
  for (const NamedItem& relation : relation_names()) index.emplace(relation.name, relation.kind);
  add(array_names(), host::kArrayRef);
  add(collection_names(), host::kCollectionRef);
  return index;
}

}  // namespace

std::optional<host::RefKind> kind_of_item(std::wstring_view name) {
  static const Index index = build_index();
  auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

}  // namespace component
