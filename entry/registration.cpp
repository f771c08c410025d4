// The eight initialisation operations: one fresh, empty host object per item, registered under its
// reference (name, kind).
#include "entry/dd_data_model.h"
#include "items/common/catalogue.h"
#include "items/common/procedure.h"

namespace component {
namespace {

// The host observes the order of these calls: object, reference, list entry, stored reference, item view,
// registry.
template <class Object, class StoreReference>
void register_item(const Model& model, std::wstring_view name, host::RefKind kind,
                   const host::Ptr<host::INameList>* list, StoreReference store_reference) {
  // The object carries only its reference here; the compute operations fill in the rest later,
  // finding the item by the same name and kind.
  auto object = platform::create<Object>();
  auto ref = make_ref(name, kind);
  // A null pointer means the kind joins no list; the second test covers a host that passed an
  // empty list handle. Either way the item still reaches the registry.
  if (list && *list) (*list)->Add(ref);
  store_reference(*object, ref);
  auto item = object->AsItem();
  model->Registry()->Add(item);
}

// For the kinds whose Init takes the reference alone and that enter no name list.
template <class Object>
void register_all(const Model& model, const std::vector<std::wstring_view>& names, host::RefKind kind) {
  for (std::wstring_view name : names) {
    register_item<Object>(model, name, kind, nullptr, [](Object& object, const auto& ref) { object.Init(ref); });
  }
}

}  // namespace

// Variables take their reference through Reference() instead of Init(), so register_all does not
// fit them.
void DDDataModel::InitVariables(const Model& model, const Names&, const Names&) {
  for (std::wstring_view name : variable_names()) {
    register_item<host::IVariable>(model, name, host::kVariableRef, nullptr,
                                   [](host::IVariable& variable, const auto& ref) { variable.Reference(ref); });
  }
}

// Commands are also entered in the first name list, whereas relations go into the second.
void DDDataModel::InitCommands(const Model& model, const Names& commands, const Names&) {
  for (std::wstring_view name : command_names()) {
    register_item<host::ICommand>(model, name, host::kCommandRef, &commands,
                                  [](host::ICommand& command, const auto& ref) { command.Init(ref, 0, 0); });
  }
}

void DDDataModel::InitMenus(const Model& model, const Names&, const Names&) {
  register_all<host::IMenu>(model, menu_names(), host::kMenuRef);
}

// The device has no edit displays.
void DDDataModel::InitEditDisplays(const Model&, const Names&, const Names&) {}

void DDDataModel::InitMethods(const Model& model, const Names&, const Names&) {
  register_all<host::IMethod>(model, method_names(), host::kMethodRef);
}

// The catalogue mixes both relation kinds, and the kind picks the object type. Whatever is not a
// unit relation is registered as a refresh relation, so a third kind would need its own branch:
// kind_of_item would report the catalogue's kind while the registered reference said refresh.
void DDDataModel::InitRelations(const Model& model, const Names&, const Names& relations) {
  for (const NamedItem& relation : relation_names()) {
    if (relation.kind == host::kUnitRelationRef) {
      register_item<host::IUnitRelation>(model, relation.name, host::kUnitRelationRef, &relations,
                                         [](host::IUnitRelation& unit, const auto& ref) { unit.Init(ref, 0, 0); });
    } else {
      register_item<host::IRefreshRelation>(
          model, relation.name, host::kRefreshRelationRef, &relations,
          [](host::IRefreshRelation& refresh, const auto& ref) { refresh.Init(ref, 0, 0); });
    }
  }
}

void DDDataModel::InitArrays(const Model& model, const Names&, const Names&) {
  register_all<host::IArray>(model, array_names(), host::kArrayRef);
}

// As with arrays, neither name list is touched; the registry alone receives these items.
void DDDataModel::InitCollections(const Model& model, const Names&, const Names&) {
  register_all<host::ICollection>(model, collection_names(), host::kCollectionRef);
}

}  // namespace component
