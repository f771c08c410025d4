#include "qirhart/item_views.h"

#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"

namespace qirhart {
namespace {

std::optional<ItemName> name_of(const host::Ptr<host::IItemRef>& ref) {
  auto value = read_ref(ref);
  if (!value || value->name.empty()) return std::nullopt;
  return ItemName{value->name, value->kind.value_or(-1)};
}

// The registered object of that kind, computed afresh; nullptr when no item of that kind has the name.
template <class Object>
std::shared_ptr<Object> computed_object(Session& session, const host::WText& name, std::int16_t kind) {
  if (!session.item(name, kind)) return nullptr;
  session.compute(name);
  return session.object<Object>(name, kind);
}

}  // namespace

std::optional<MenuView> menu_view(Session& session, const host::WText& name) {
  auto menu = computed_object<Menu>(session, name, host::kMenuRef);
  if (!menu) return std::nullopt;
  MenuView view{menu->label(), {}};
  if (auto* items = concrete<MenuItemList>(menu->items())) {
    for (const auto& entry : items->items()) {
      auto* item = concrete<MenuItem>(entry);
      if (!item) continue;
      MenuEntryView shown{name_of(item->reference()), {}};
      for (const auto& [index, value] : item->qualifiers()) shown.qualifiers[index] = host::from_vbool(value);
      view.entries.push_back(std::move(shown));
    }
  }
  return view;
}

std::optional<MethodView> method_view(Session& session, const host::WText& name) {
  auto method = computed_object<Method>(session, name, host::kMethodRef);
  if (!method) return std::nullopt;
  return MethodView{method->label(), method->help(), host::from_vbool(method->validity())};
}

std::optional<UnitRelationView> unit_relation_view(Session& session, const host::WText& name) {
  auto relation = computed_object<UnitRelation>(session, name, host::kUnitRelationRef);
  if (!relation) return std::nullopt;
  UnitRelationView view;
  if (auto unit = name_of(relation->unit_variable())) view.unit = unit->name;
  if (auto* dependents = concrete<ItemRefList>(relation->dependents())) {
    for (const auto& ref : dependents->refs())
      if (auto dependent = name_of(ref)) view.dependents.push_back(dependent->name);
  }
  return view;
}

std::map<std::int32_t, host::WText> array_elements(Session& session, const host::WText& array) {
  std::map<std::int32_t, host::WText> out;
  auto object = computed_object<Array>(session, array, host::kArrayRef);
  auto* list = object ? concrete<ArrayElementList>(object->elements()) : nullptr;
  if (!list) return out;
  for (const auto& entry : list->elements()) {
    auto* element = concrete<ArrayElement>(entry);
    if (!element || !element->index()) continue;
    if (auto target = name_of(element->reference())) out[*element->index()] = target->name;
  }
  return out;
}

}  // namespace qirhart
