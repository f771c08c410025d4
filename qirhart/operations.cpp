/*
 * Maps the names of the model's compute operations to uniform callables and runs one of them under
 * the recorder. A table entry pairs the name with the item kind it needs, if any, and a runner
 * that casts the object to the right interface. trace_operation picks a registered or a fresh
 * object, runs the entry and returns the recorded calls together with any error text.
 */
#include "qirhart/operations.h"

#include "qirhart/objects/class_factory.h"
#include "qirhart/text.h"

namespace qirhart {
namespace {

template <class T>
host::Ptr<T> as(const host::Ptr<host::IObject>& object) {
  return host::query<T>(object);
}

// Each operation as the host calls it: Kernel, ComponentModel, the name and the object by reference.
template <class T, auto Op>
void run_on(Session& session, const host::WText& item, const host::Ptr<host::IObject>& object) {
  // The operation takes the pointer by reference, so it needs a named variable. If the component
  // puts another object in it, only this local changes and the caller's pointer stays as it was.
  auto obj = as<T>(object);
  (session.model().*Op)(session.kernel(), session.component_model(), item, obj);
}

// For operations that accept any host::IObject, so no cast is made and a null object is passed on
// as null.
void run_on_object(Session& session, const host::WText& item, const host::Ptr<host::IObject>& object,
                   host::Ptr<host::IObject> (host::IDDDataModel::*op)(const host::IDDDataModel::Kernel&,
                                                                      const host::IDDDataModel::Model&,
                                                                      const host::WText&, host::Ptr<host::IObject>&)) {
  auto obj = object;
  (session.model().*op)(session.kernel(), session.component_model(), item, obj);
}

// Returns nullptr for a kind without a class, which fresh_item_object turns into a null object.
const char* class_of_kind(std::int16_t kind) {
  switch (kind) {
    case host::kVariableRef: return host::IVariable::kClassName;
    case host::kCommandRef: return host::ICommand::kClassName;
    case host::kMenuRef: return host::IMenu::kClassName;
    case host::kMethodRef: return host::IMethod::kClassName;
    case host::kRefreshRelationRef: return host::IRefreshRelation::kClassName;
    case host::kUnitRelationRef: return host::IUnitRelation::kClassName;
    case host::kArrayRef: return host::IArray::kClassName;
    case host::kCollectionRef: return host::ICollection::kClassName;
    default: return nullptr;
  }
}

}  // namespace

const std::vector<ComputeOperation>& compute_operations() {
  using M = host::IDDDataModel;
  // Built once on the first call and never changed afterwards, so the pointers that find_operation
  // returns into it remain valid.
  static const std::vector<ComputeOperation> operations = {
      {"ComputeVarAttrs", host::kVariableRef, run_on<host::IVariable, &M::ComputeVarAttrs>},
      {"ComputeVarType", host::kVariableRef, run_on<host::IVariable, &M::ComputeVarType>},
      {"ComputeVarValidity", host::kVariableRef, run_on<host::IVariable, &M::ComputeVarValidity>},
      {"ComputeCmdAttrs", host::kCommandRef, run_on<host::ICommand, &M::ComputeCmdAttrs>},
      {"ComputeMenuAttrs", host::kMenuRef, run_on<host::IMenu, &M::ComputeMenuAttrs>},
      {"ComputeMethodAttrs", host::kMethodRef, run_on<host::IMethod, &M::ComputeMethodAttrs>},
      {"ComputeMethodValidity", host::kMethodRef, run_on<host::IMethod, &M::ComputeMethodValidity>},
      {"ComputeRefreshSpecifier", host::kRefreshRelationRef,
       run_on<host::IRefreshRelation, &M::ComputeRefreshSpecifier>},
      {"ComputeUnitSpecifier", host::kUnitRelationRef, run_on<host::IUnitRelation, &M::ComputeUnitSpecifier>},
      {"ComputeArrayAttrs", host::kArrayRef, run_on<host::IArray, &M::ComputeArrayAttrs>},
      {"ComputeCollectionAttrs", host::kCollectionRef, run_on<host::ICollection, &M::ComputeCollectionAttrs>},
      {"ComputeEditDisplayAttrs", std::nullopt,
       [](Session& s, const host::WText& item, const host::Ptr<host::IObject>& object) {
         // The lambda supplies the member pointer as the fourth argument, because a runner in the
         // table takes just three.
         run_on_object(s, item, object, &M::ComputeEditDisplayAttrs);
       }},
      {"ComputeWriteAsOneSpecifier", std::nullopt,
       [](Session& s, const host::WText& item, const host::Ptr<host::IObject>& object) {
         run_on_object(s, item, object, &M::ComputeWriteAsOneSpecifier);
       }},
  };
  return operations;
}

// The match is exact, including case; an unknown name gives nullptr.
const ComputeOperation* find_operation(std::string_view name) {
  for (const auto& operation : compute_operations()) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

host::Ptr<host::IObject> fresh_item_object(const Session& session, std::optional<std::int16_t> kind) {
  const char* class_name = kind ? class_of_kind(*kind) : nullptr;
  return class_name ? create_host_object(session.context(), class_name) : nullptr;
}

TraceResult trace_operation(Session& session, const ComputeOperation& operation, const host::WText& item) {
  // An operation without a kind skips the lookup and takes the else branch, where it ends up with
  // a null object.
  const Session::Item* registered = operation.kind ? session.item(item, *operation.kind) : nullptr;
  host::Ptr<host::IObject> object;
  if (registered) {
    object = registered->object->as_object();
    try {
      // Computes the item before the recorder starts, so these preparatory calls do not appear in
      // the trace, which then shows a run on an object that was already computed once.
      session.compute(item);
    } catch (const std::exception&) {
      // The traced run below meets the same failure and reports it.
    }
  } else {
    object = fresh_item_object(session, operation.kind);
  }

  TraceResult result;
  session.recorder().start();
  try {
    operation.run(session, item, object);
  } catch (const std::exception& error) {
    // Catching the error here lets control reach stop(), so the result holds the calls made up to
    // the failure as well as its description.
    result.error = describe_error(error);
  }
  result.calls = session.recorder().stop();
  return result;
}

}  // namespace qirhart
