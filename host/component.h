// The two interfaces the component implements: the data model and the device identity.
#pragma once

#include "host/commands.h"
#include "host/menus.h"
#include "host/methods.h"
#include "host/structure.h"
#include "host/variables.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

// A picture loaded from an icon resource.
class IPicture : public IObject {
 public:
  virtual std::int32_t Width() = 0;
  virtual std::int32_t Height() = 0;
  virtual std::int32_t BitsPerPixel() = 0;
  // Pixels row by row from the top, 3 bytes (blue, green, red) each.
  virtual const std::vector<std::uint8_t>& Pixels() = 0;
};

// The Init calls receive the model, whose Registry takes items, together with the command and
// relation lists. The Compute calls receive a kernel as well, for looking up other items, and deal
// with one named item at a time. ExecuteMethodBody runs one method by name.
class IDDDataModel : public IObject {
 public:
  using Model = Ptr<IComponentModel>;
  using Kernel = Ptr<IKernel>;
  using Names = Ptr<INameList>;

  // The Init calls share this one signature, so each gets both lists even where it concerns
  // another kind of item.
  virtual void InitVariables(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitCommands(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitMenus(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitEditDisplays(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitMethods(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitRelations(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitArrays(const Model& model, const Names& commands, const Names& relations) = 0;
  virtual void InitCollections(const Model& model, const Names& commands, const Names& relations) = 0;

  // obj is a reference to the caller's pointer, so an implementation can work on the object it
  // holds or put another in its place; the same type also comes back as the result.
  virtual Ptr<IVariable> ComputeVarAttrs(const Kernel& k, const Model& m, const WText& name, Ptr<IVariable>& obj) = 0;
  virtual Ptr<IVariable> ComputeVarType(const Kernel& k, const Model& m, const WText& name, Ptr<IVariable>& obj) = 0;
  // Answers the validity itself as a VBool instead of the variable, which still travels through
  // obj.
  virtual VBool ComputeVarValidity(const Kernel& k, const Model& m, const WText& name, Ptr<IVariable>& obj) = 0;
  virtual Ptr<ICommand> ComputeCmdAttrs(const Kernel& k, const Model& m, const WText& name, Ptr<ICommand>& obj) = 0;
  virtual Ptr<IMenu> ComputeMenuAttrs(const Kernel& k, const Model& m, const WText& name, Ptr<IMenu>& obj) = 0;
  virtual Ptr<IMethod> ComputeMethodAttrs(const Kernel& k, const Model& m, const WText& name, Ptr<IMethod>& obj) = 0;
  // IMethod also has SetValidity and Validity, so the answer given here and the state kept in obj
  // are two separate things.
  virtual VBool ComputeMethodValidity(const Kernel& k, const Model& m, const WText& name, Ptr<IMethod>& obj) = 0;
  virtual Ptr<IRefreshRelation> ComputeRefreshSpecifier(const Kernel& k, const Model& m, const WText& name,
                                                        Ptr<IRefreshRelation>& obj) = 0;
  virtual Ptr<IUnitRelation> ComputeUnitSpecifier(const Kernel& k, const Model& m, const WText& name,
                                                  Ptr<IUnitRelation>& obj) = 0;
  virtual Ptr<IArray> ComputeArrayAttrs(const Kernel& k, const Model& m, const WText& name, Ptr<IArray>& obj) = 0;
  virtual Ptr<ICollection> ComputeCollectionAttrs(const Kernel& k, const Model& m, const WText& name,
                                                  Ptr<ICollection>& obj) = 0;
  // Typed as plain IObject, as is ComputeWriteAsOneSpecifier, so the signature offers no view
  // specific to the item, unlike the other Compute calls.
  virtual Ptr<IObject> ComputeEditDisplayAttrs(const Kernel& k, const Model& m, const WText& name,
                                               Ptr<IObject>& obj) = 0;
  virtual Ptr<IObject> ComputeWriteAsOneSpecifier(const Kernel& k, const Model& m, const WText& name,
                                                  Ptr<IObject>& obj) = 0;

  // `context` is the host's execution context of this run; `in_abort` is true while the body runs as an
  // abort method.
  virtual void ExecuteMethodBody(const Kernel& k, const Model& m, const WText& name, const Ptr<IObject>& context,
                                 VBool& in_abort) = 0;

  // Takes neither model nor kernel, so the answer cannot depend on anything passed with the call.
  virtual Ptr<IValueCollection> GetCompilerAttrs() = 0;
};

// The component's identity as texts and pictures. Apart from the menu calls these take no
// arguments, so the host needs no model or kernel to ask for them.
class IKernelInformation : public IObject {
 public:
  virtual WText ServerName() = 0;
  virtual WText DeviceDescription() = 0;
  virtual WText DeviceName() = 0;
  virtual WText GetLocalVersion() = 0;
  virtual WText ManufacturerName() = 0;
  virtual Ptr<IPicture> DeviceIcon() = 0;
  virtual Ptr<IPicture> ManufacturerIcon() = 0;
  virtual WText ServerPath() = 0;
  virtual WText ExternalHelpFile() = 0;
  virtual WText StdMenuEntry(std::int32_t menu_id) = 0;
  // Addressed by index, like GetExtMenuDescription, whereas StdMenuEntry goes by a menu id.
  virtual WText ExtMenuEntry(std::int32_t index) = 0;
  // Answers through its three reference parameters and returns nothing, so the return value cannot
  // tell the caller whether the index was known.
  virtual void GetExtMenuDescription(std::int32_t index, std::int32_t& application_id, WText& name,
                                     WText& description) = 0;
};

}  // namespace host

#pragma GCC visibility pop
