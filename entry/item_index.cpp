#include "entry/item_index.h"

#include <unordered_map>

#include "items/common/catalogue.h"

namespace component {
namespace {

using Index = std::unordered_map<std::wstring_view, ItemKind>;

// Item names are unique across kinds, so one table answers every kind.
Index build_index() {
  Index index;
  auto add = [&index](const auto& names, ItemKind kind) {
    for (std::wstring_view name : names) index.emplace(name, kind);
  };
  add(variable_names(), ItemKind::Variable);
  add(command_names(), ItemKind::Command);
  add(menu_names(), ItemKind::Menu);
  add(method_names(), ItemKind::Method);
  for (const RelationName& relation : relation_names()) {
    index.emplace(relation.name,
                  relation.kind == RelationKind::Unit ? ItemKind::UnitRelation : ItemKind::RefreshRelation);
  }
  add(array_names(), ItemKind::Array);
  add(collection_names(), ItemKind::Collection);
  return index;
}

}  // namespace

std::optional<ItemKind> kind_of_item(std::wstring_view name) {
  static const Index index = build_index();
  auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

}  // namespace component
