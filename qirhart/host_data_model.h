// The data model as the host calls it: every operation goes to the component's DDDataModel, after the
// host has prepared the item object the way a host does before a request. Objects the component creates
// during an operation belong to this host's session.
#pragma once

#include "host/all.h"
#include "qirhart/objects/host_object.h"

namespace qirhart {

// Implements the same interface as the component it wraps, so a host can use it wherever it would
// use the component itself. It keeps no state of its own about items or requests; the only members
// are the component and the context. The component must not be empty, because each operation calls
// through it without a test.
class HostDataModel final : public host::IDDDataModel {
 public:
  // Without a context, objects are created wherever the platform's factory puts them.
  explicit HostDataModel(host::Ptr<host::IDDDataModel> component, Context context = {})
      : component_(std::move(component)), context_(std::move(context)) {}
  // Calls made directly on this object bypass both the session context and the clearing of old
  // entries, so they can leave results that differ from calls through the wrapper.
  const host::Ptr<host::IDDDataModel>& component() const { return component_; }

  // The Init operations share one parameter list and hand it on unchanged, without preparing any
  // object.
  void InitVariables(const Model& model, const Names& commands, const Names& relations) override;
  void InitCommands(const Model& model, const Names& commands, const Names& relations) override;
  void InitMenus(const Model& model, const Names& commands, const Names& relations) override;
  void InitEditDisplays(const Model& model, const Names& commands, const Names& relations) override;
  void InitMethods(const Model& model, const Names& commands, const Names& relations) override;
  void InitRelations(const Model& model, const Names& commands, const Names& relations) override;
  void InitArrays(const Model& model, const Names& commands, const Names& relations) override;
  void InitCollections(const Model& model, const Names& commands, const Names& relations) override;

  // `obj` is both input and output: its old type entries are removed first, then the component may
  // fill it or put another object in its place.
  host::Ptr<host::IVariable> ComputeVarAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                             host::Ptr<host::IVariable>& obj) override;
  // Clears the entries as ComputeVarAttrs does, so calling one after the other leaves only what
  // the later call added.
  host::Ptr<host::IVariable> ComputeVarType(const Kernel& k, const Model& m, const host::WText& name,
                                            host::Ptr<host::IVariable>& obj) override;
  // Leaves the variable's entries alone, so a host that wants current ones requests the attributes
  // or type first.
  host::VBool ComputeVarValidity(const Kernel& k, const Model& m, const host::WText& name,
                                 host::Ptr<host::IVariable>& obj) override;
  // Empties the command's transaction list before asking the component.
  host::Ptr<host::ICommand> ComputeCmdAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                            host::Ptr<host::ICommand>& obj) override;
  // From here to ComputeWriteAsOneSpecifier, objects are passed on without any clearing.
  host::Ptr<host::IMenu> ComputeMenuAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                          host::Ptr<host::IMenu>& obj) override;
  host::Ptr<host::IMethod> ComputeMethodAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                              host::Ptr<host::IMethod>& obj) override;
  host::VBool ComputeMethodValidity(const Kernel& k, const Model& m, const host::WText& name,
                                    host::Ptr<host::IMethod>& obj) override;
  host::Ptr<host::IRefreshRelation> ComputeRefreshSpecifier(const Kernel& k, const Model& m, const host::WText& name,
                                                            host::Ptr<host::IRefreshRelation>& obj) override;
  host::Ptr<host::IUnitRelation> ComputeUnitSpecifier(const Kernel& k, const Model& m, const host::WText& name,
                                                      host::Ptr<host::IUnitRelation>& obj) override;
  host::Ptr<host::IArray> ComputeArrayAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                            host::Ptr<host::IArray>& obj) override;
  host::Ptr<host::ICollection> ComputeCollectionAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                      host::Ptr<host::ICollection>& obj) override;
  host::Ptr<host::IObject> ComputeEditDisplayAttrs(const Kernel& k, const Model& m, const host::WText& name,
                                                   host::Ptr<host::IObject>& obj) override;
  host::Ptr<host::IObject> ComputeWriteAsOneSpecifier(const Kernel& k, const Model& m, const host::WText& name,
                                                      host::Ptr<host::IObject>& obj) override;
  // The component reports through `in_abort`, which is the caller's own variable.
  void ExecuteMethodBody(const Kernel& k, const Model& m, const host::WText& name,
                         const host::Ptr<host::IObject>& context, host::VBool& in_abort) override;
  host::Ptr<host::IValueCollection> GetCompilerAttrs() override;

 private:
  // Set at construction and never replaced, so one wrapper serves one component for its whole
  // life.
  host::Ptr<host::IDDDataModel> component_;
  // Used to build the ActiveContext in each operation. It is declared after component_, so it is
  // destroyed before it.
  Context context_;
};

}  // namespace qirhart
