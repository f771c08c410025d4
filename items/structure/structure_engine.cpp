#include "items/structure/structure_engine.h"

namespace component::structure {

namespace {

using platform::create;

// Appends (name, kind 0) for each name, in order.
void append_variables(const Ptr<host::IItemRefList>& list, const Names& names) {
  for (auto name : names) list->Add(make_ref(name, host::kVariableRef));
}

// The reference an element stands for. A name is set without asking the host; an element of another
// array is looked up now, and when the host has none (no such array or no such element) the lookup is
// reported at the row's position and the element keeps no reference.
Ptr<host::IItemRef> element_reference(const ElementRow& row, const Kernel& kernel, const Model& model) {
  if (const auto* named = std::get_if<Named>(&row.target)) return make_ref(named->name, named->kind);
  const auto& from = std::get<ElementOf>(row.target);
  Ptr<host::IItem> found;
  if (auto source = kernel->Array(make_ref(from.array, host::kArrayRef))) {
    found = kernel->ArrayElement(source->AsItem()->AsArray(), Variant(from.index));
  }
  if (!found) {
    log_diagnostic(model, from.at, kReferenceIsNothing);
    return nullptr;
  }
  return found->Reference();
}

}  // namespace

void fill(const RefreshRelationRow& row, const Ptr<host::IRefreshRelation>& relation) {
  auto refresh = create<host::IItemRefList>();
  relation->RefreshItems(refresh);
  append_variables(refresh, row.refresh);
  auto triggers = create<host::IItemRefList>();
  relation->TriggerItems(triggers);
  append_variables(triggers, row.triggers);
}

void fill(const UnitRelationRow& row, const Ptr<host::IUnitRelation>& relation) {
  relation->UnitVariable(make_ref(row.unit, host::kVariableRef));
  auto dependents = create<host::IItemRefList>();
  relation->Dependents(dependents);
  append_variables(dependents, row.dependents);
}

void fill(const ArrayRow& row, const Kernel& kernel, const Model& model, const Ptr<host::IArray>& array) {
  if (row.help) array->Help(row.help);
  auto elements = create<host::IArrayElementList>();
  array->Elements(elements);
  for (const auto& e : row.elements) {
    auto element = create<host::IArrayElement>();
    element->Index(e.index);
    // An element whose source could not be found is still listed, only without a reference.
    if (auto ref = element_reference(e, kernel, model)) element->Reference(ref);
    element->Description(WText(e.description));
    element->Help(WText(e.help));
    elements->Add(element, 0, 0);
  }
}

void fill(const CollectionRow& row, const Ptr<host::ICollection>& collection) {
  if (row.label) collection->Label(row.label);
  if (row.help) collection->Help(row.help);
  auto members = create<host::ICollectionMemberList>();
  collection->Members(members);
  for (const auto& m : row.members) {
    auto member = create<host::ICollectionMember>();
    member->Name(WText(m.name));
    member->Reference(make_ref(m.variable, host::kVariableRef));
    member->Description(WText(m.description));
    member->Help(WText(m.help));
    members->Add(member);
  }
}

}  // namespace component::structure
