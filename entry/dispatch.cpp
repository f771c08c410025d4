// The compute operations and method execution: the item's procedure runs only for a name registered in
// the operation's kind (exact, case-sensitive); any other name leaves the object as it came, untouched.
#include "entry/dd_data_model.h"
#include "entry/item_index.h"
#include "items/common/procedures.h"

namespace component {
namespace {

using host::Ptr;
using host::WText;

// The procedure gets its own copy of the name: a body that calls back into the host may cause the host
// to reuse the text it handed in.
template <class Object, class Procedure>
Ptr<Object>& dispatch(host::RefKind kind, const WText& name, Ptr<Object>& obj, Procedure procedure) {
  if (obj && is_item_of_kind(name, kind)) {
    const WText item(name);
    procedure(std::wstring_view(item), obj);
  }
  return obj;
}

}  // namespace

Ptr<host::IVariable> DDDataModel::ComputeVarAttrs(const Kernel& k, const Model& m, const WText& name,
                                                  Ptr<host::IVariable>& obj) {
  return dispatch(host::kVariableRef, name, obj,
                  [&](std::wstring_view item, const auto& v) { compute_variable_attrs(item, k, m, v); });
}

// The type descriptor is filled by the whole attribute procedure.
Ptr<host::IVariable> DDDataModel::ComputeVarType(const Kernel& k, const Model& m, const WText& name,
                                                 Ptr<host::IVariable>& obj) {
  return ComputeVarAttrs(k, m, name, obj);
}

// Without an object there is no validity to report; "not valid" keeps the host from offering the item.
host::VBool DDDataModel::ComputeVarValidity(const Kernel& k, const Model& m, const WText& name,
                                            Ptr<host::IVariable>& obj) {
  dispatch(host::kVariableRef, name, obj,
           [&](std::wstring_view item, const auto& v) { compute_variable_validity(item, k, m, v); });
  return obj ? obj->Validity() : host::kFalse;
}

Ptr<host::ICommand> DDDataModel::ComputeCmdAttrs(const Kernel& k, const Model& m, const WText& name,
                                                 Ptr<host::ICommand>& obj) {
  return dispatch(host::kCommandRef, name, obj,
                  [&](std::wstring_view item, const auto& c) { compute_command_attrs(item, k, m, c); });
}

Ptr<host::IMenu> DDDataModel::ComputeMenuAttrs(const Kernel& k, const Model& m, const WText& name,
                                               Ptr<host::IMenu>& obj) {
  return dispatch(host::kMenuRef, name, obj,
                  [&](std::wstring_view item, const auto& menu) { compute_menu_attrs(item, k, m, menu); });
}

Ptr<host::IMethod> DDDataModel::ComputeMethodAttrs(const Kernel& k, const Model& m, const WText& name,
                                                   Ptr<host::IMethod>& obj) {
  return dispatch(host::kMethodRef, name, obj,
                  [&](std::wstring_view item, const auto& method) { compute_method_attrs(item, k, m, method); });
}

host::VBool DDDataModel::ComputeMethodValidity(const Kernel& k, const Model& m, const WText& name,
                                               Ptr<host::IMethod>& obj) {
  dispatch(host::kMethodRef, name, obj,
           [&](std::wstring_view item, const auto& method) { compute_method_validity(item, k, m, method); });
  return obj ? obj->Validity() : host::kFalse;
}

Ptr<host::IRefreshRelation> DDDataModel::ComputeRefreshSpecifier(const Kernel& k, const Model& m, const WText& name,
                                                                 Ptr<host::IRefreshRelation>& obj) {
  return dispatch(host::kRefreshRelationRef, name, obj,
                  [&](std::wstring_view item, const auto& r) { compute_refresh_relation(item, k, m, r); });
}

Ptr<host::IUnitRelation> DDDataModel::ComputeUnitSpecifier(const Kernel& k, const Model& m, const WText& name,
                                                           Ptr<host::IUnitRelation>& obj) {
  return dispatch(host::kUnitRelationRef, name, obj,
                  [&](std::wstring_view item, const auto& r) { compute_unit_relation(item, k, m, r); });
}

Ptr<host::IArray> DDDataModel::ComputeArrayAttrs(const Kernel& k, const Model& m, const WText& name,
                                                 Ptr<host::IArray>& obj) {
  return dispatch(host::kArrayRef, name, obj,
                  [&](std::wstring_view item, const auto& a) { compute_array_attrs(item, k, m, a); });
}

Ptr<host::ICollection> DDDataModel::ComputeCollectionAttrs(const Kernel& k, const Model& m, const WText& name,
                                                           Ptr<host::ICollection>& obj) {
  return dispatch(host::kCollectionRef, name, obj,
                  [&](std::wstring_view item, const auto& c) { compute_collection_attrs(item, k, m, c); });
}

// The device has no edit displays and no write-as-one relations.
Ptr<host::IObject> DDDataModel::ComputeEditDisplayAttrs(const Kernel&, const Model&, const WText&,
                                                        Ptr<host::IObject>& obj) {
  return obj;
}

Ptr<host::IObject> DDDataModel::ComputeWriteAsOneSpecifier(const Kernel&, const Model&, const WText&,
                                                           Ptr<host::IObject>& obj) {
  return obj;
}

void DDDataModel::ExecuteMethodBody(const Kernel& k, const Model& m, const WText& name,
                                    const Ptr<host::IObject>& context, host::VBool& in_abort) {
  if (!is_item_of_kind(name, host::kMethodRef)) return;
  const WText method(name);
  execute_method_body(method, k, m, context, in_abort);
}

// The component declares no compiler attributes.
Ptr<host::IValueCollection> DDDataModel::GetCompilerAttrs() { return platform::create<host::IValueCollection>(); }

}  // namespace component
