/*
 * Passes each call of the host on to the wrapped component while an ActiveContext built from this
 * host's session is in scope. Requests for a variable's attributes or type, and for a command's
 * attributes, first empty what the previous request left in the item object. The order is the same
 * throughout: context first, then any clearing, then the component. Results and reference
 * arguments go back to the host just as the component leaves them.
 */
#include "qirhart/host_data_model.h"

#include "qirhart/objects/class_factory.h"
#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/variable_objects.h"

namespace qirhart {
namespace {

// A variable's type holds the entries of the last attribute request only: the component adds the
// entries of the current definition on every request and never removes one, so a value that a
// conditional definition no longer gives would otherwise stay.
void prepare_variable(const host::Ptr<host::IVariable>& obj) {
  // An object for which concrete() yields nothing, or a variable whose type it does not recognise,
  // is left as it is; the request still goes to the component.
  if (auto* variable = concrete<Variable>(obj)) {
    if (auto* type = concrete<VariableType>(variable->type())) type->clear_entries();
  }
}

// Likewise a command holds the transactions of its last attribute request: the component appends its one
// transaction to the list the host supplies on every request.
void prepare_command(const host::Ptr<host::ICommand>& obj) {
  // Without this, three attribute requests for the same command would leave three transactions in
  // its list instead of one.
  if (auto* command = concrete<Command>(obj)) command->transactions()->clear();
}

}  // namespace

void HostDataModel::InitVariables(const Model& model, const Names& commands, const Names& relations) {
  // A named local lasts until the function returns or throws, so it spans the whole component
  // call. An unnamed temporary would be gone at the semicolon, before the component runs.
  ActiveContext active(context_);
  component_->InitVariables(model, commands, relations);
}
// The Init calls carry no item object, so there is nothing to clear; the context is all they need.
void HostDataModel::InitCommands(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitCommands(model, commands, relations);
}
void HostDataModel::InitMenus(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitMenus(model, commands, relations);
}
// The name lists are handed over by constant reference and unfiltered, so it is the component that
// decides which names it takes up.
void HostDataModel::InitEditDisplays(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitEditDisplays(model, commands, relations);
}
void HostDataModel::InitMethods(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitMethods(model, commands, relations);
}
// Relations are announced here; their details are asked for one by one through
// ComputeRefreshSpecifier and ComputeUnitSpecifier.
void HostDataModel::InitRelations(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitRelations(model, commands, relations);
}
void HostDataModel::InitArrays(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitArrays(model, commands, relations);
}
void HostDataModel::InitCollections(const Model& model, const Names& commands, const Names& relations) {
  ActiveContext active(context_);
  component_->InitCollections(model, commands, relations);
}

// The clearing acts on the object the host passed in. `obj` then goes on by reference, so if the
// component puts another object there, the host sees that one.
host::Ptr<host::IVariable> HostDataModel::ComputeVarAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                          host::Ptr<host::IVariable>& obj) {
  ActiveContext active(context_);
  prepare_variable(obj);
  return component_->ComputeVarAttrs(k, m, name, obj);
}

host::Ptr<host::IVariable> HostDataModel::ComputeVarType(const Kernel& k, const Model& m, const host::WText& name,
                                                         host::Ptr<host::IVariable>& obj) {
  ActiveContext active(context_);
  // A type request adds entries just as an attribute request does, so it needs the same clearing.
  prepare_variable(obj);
  return component_->ComputeVarType(k, m, name, obj);
}

// Does not clear the type's entries: the check has to see the variable as the last attribute or
// type request left it, and clearing would take away the values it may be judged against.
host::VBool HostDataModel::ComputeVarValidity(const Kernel& k, const Model& m, const host::WText& name,
                                              host::Ptr<host::IVariable>& obj) {
  ActiveContext active(context_);
  return component_->ComputeVarValidity(k, m, name, obj);
}

host::Ptr<host::ICommand> HostDataModel::ComputeCmdAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                         host::Ptr<host::ICommand>& obj) {
  ActiveContext active(context_);
  // Has to precede the component call; done afterwards it would throw away the transaction just
  // added.
  prepare_command(obj);
  return component_->ComputeCmdAttrs(k, m, name, obj);
}

// Menus get no clearing, so the component receives the object with whatever an earlier request
// left in it.
host::Ptr<host::IMenu> HostDataModel::ComputeMenuAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                       host::Ptr<host::IMenu>& obj) {
  ActiveContext active(context_);
  return component_->ComputeMenuAttrs(k, m, name, obj);
}

host::Ptr<host::IMethod> HostDataModel::ComputeMethodAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                           host::Ptr<host::IMethod>& obj) {
  ActiveContext active(context_);
  return component_->ComputeMethodAttrs(k, m, name, obj);
}

// The component's verdict is returned unchanged, and the method object is not touched beforehand.
host::VBool HostDataModel::ComputeMethodValidity(const Kernel& k, const Model& m, const host::WText& name,
                                                 host::Ptr<host::IMethod>& obj) {
  ActiveContext active(context_);
  return component_->ComputeMethodValidity(k, m, name, obj);
}

// The relation object comes from the host and reaches the component as it stands; this layer
// resets nothing in it between requests.
host::Ptr<host::IRefreshRelation> HostDataModel::ComputeRefreshSpecifier(const Kernel& k, const Model& m,
                                                                         const host::WText& name,
                                                                         host::Ptr<host::IRefreshRelation>& obj) {
  ActiveContext active(context_);
  return component_->ComputeRefreshSpecifier(k, m, name, obj);
}

host::Ptr<host::IUnitRelation> HostDataModel::ComputeUnitSpecifier(const Kernel& k, const Model& m,
                                                                   const host::WText& name,
                                                                   host::Ptr<host::IUnitRelation>& obj) {
  ActiveContext active(context_);
  return component_->ComputeUnitSpecifier(k, m, name, obj);
}

// As with menus, nothing is emptied first. If array requests ever start to accumulate entries, the
// clearing belongs between these two lines.
host::Ptr<host::IArray> HostDataModel::ComputeArrayAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                         host::Ptr<host::IArray>& obj) {
  ActiveContext active(context_);
  return component_->ComputeArrayAttrs(k, m, name, obj);
}

host::Ptr<host::ICollection> HostDataModel::ComputeCollectionAttrs(const Kernel& k, const Model& m,
                                                                   const host::WText& name,
                                                                   host::Ptr<host::ICollection>& obj) {
  ActiveContext active(context_);
  return component_->ComputeCollectionAttrs(k, m, name, obj);
}

// Edit displays travel as plain IObject, so this layer can pass them on but relies on nothing
// about their content.
host::Ptr<host::IObject> HostDataModel::ComputeEditDisplayAttrs(const Kernel& k, const Model& m,
                                                                const host::WText& name,
                                                                host::Ptr<host::IObject>& obj) {
  ActiveContext active(context_);
  return component_->ComputeEditDisplayAttrs(k, m, name, obj);
}

host::Ptr<host::IObject> HostDataModel::ComputeWriteAsOneSpecifier(const Kernel& k, const Model& m,
                                                                   const host::WText& name,
                                                                   host::Ptr<host::IObject>& obj) {
  ActiveContext active(context_);
  return component_->ComputeWriteAsOneSpecifier(k, m, name, obj);
}

// `context` is the object the host runs the method on and is unrelated to context_, the session.
// `in_abort` is passed by reference, so a change the component makes to it reaches the caller,
// while the method body runs inside the session.
void HostDataModel::ExecuteMethodBody(const Kernel& k, const Model& m, const host::WText& name,
                                      const host::Ptr<host::IObject>& context, host::VBool& in_abort) {
  ActiveContext active(context_);
  component_->ExecuteMethodBody(k, m, name, context, in_abort);
}

// Has no item, model or name to pass, yet still activates the context, since the component may
// create the collection it returns during this call.
host::Ptr<host::IValueCollection> HostDataModel::GetCompilerAttrs() {
  ActiveContext active(context_);
  return component_->GetCompilerAttrs();
}

}  // namespace qirhart
