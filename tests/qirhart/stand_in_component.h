// A stand-in for the component: registers the items it is told to, and fills them with whatever the
// test gives it, so that the host's own behaviour (lookups, computing on demand, entry lists) can be
// observed apart from the real component's items.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/all.h"
#include "platform/create.h"

namespace qirtest {

// Plays the component's part towards a session, driven by four public lists of names and fill
// procedures. When the session initialises, the Init methods register a blank object for each
// listed name; later the Compute methods receive a name and an object, and run finds the matching
// procedure and lets it write to that object. The lists therefore have to be filled before the
// session is initialised. Kinds without a list register nothing, and their Compute methods hand
// the object back unchanged.
class StandInComponent final : public host::IDDDataModel {
 public:
  // A fill procedure gets the kernel for lookups, the model and the object it has to write to. It
  // returns nothing; its effect is what it writes.
  template <class Object>
  using Fill = std::function<void(const Kernel&, const Model&, const host::Ptr<Object>&)>;

  // Items to register, by name, with the procedure that fills them (may be empty).
  std::vector<std::pair<std::wstring, Fill<host::IVariable>>> variables;
  // A list keeps the order in which its items were added, and they are registered in that order.
  std::vector<std::pair<std::wstring, Fill<host::ICommand>>> commands;
  std::vector<std::pair<std::wstring, Fill<host::IArray>>> arrays;
  std::vector<std::pair<std::wstring, Fill<host::ICollection>>> collections;
  // How often each item's attribute procedure ran.
  std::map<std::wstring, int> runs;

  void InitVariables(const Model& model, const Names&, const Names&) override {
    for (const auto& [name, fill] : variables) {
      auto variable = platform::create<host::IVariable>();
      // The reference is set before the item goes to the registry, so it already carries its name
      // and kind when it is added. Its attributes stay unwritten until a Compute call.
      variable->Reference(ref(name, host::kVariableRef));
      model->Registry()->Add(variable->AsItem());
    }
  }
  void InitCommands(const Model& model, const Names& commands_list, const Names&) override {
    for (const auto& [name, fill] : commands) {
      auto command = platform::create<host::ICommand>();
      auto reference = ref(name, host::kCommandRef);
      // Commands are the one kind also entered in a list passed by the host. The list and the
      // command get the same reference object.
      commands_list->Add(reference);
      command->Init(reference, 0, 0);
      model->Registry()->Add(command->AsItem());
    }
  }
  void InitArrays(const Model& model, const Names&, const Names&) override {
    for (const auto& [name, fill] : arrays) {
      auto array = platform::create<host::IArray>();
      array->Init(ref(name, host::kArrayRef));
      model->Registry()->Add(array->AsItem());
    }
  }
  void InitCollections(const Model& model, const Names&, const Names&) override {
    for (const auto& [name, fill] : collections) {
      auto collection = platform::create<host::ICollection>();
      collection->Init(ref(name, host::kCollectionRef));
      model->Registry()->Add(collection->AsItem());
    }
  }
  void InitMenus(const Model&, const Names&, const Names&) override {}
  void InitEditDisplays(const Model&, const Names&, const Names&) override {}
  void InitMethods(const Model&, const Names&, const Names&) override {}
  void InitRelations(const Model&, const Names&, const Names&) override {}

  // The object is filled in place and the same one is returned. A name that is not among the
  // variables leaves it as it came.
  host::Ptr<host::IVariable> ComputeVarAttrs(const Kernel& k, const Model& m, const std::wstring& name,
                                             host::Ptr<host::IVariable>& obj) override {
    run(variables, k, m, name, obj);
    return obj;
  }
  host::Ptr<host::IVariable> ComputeVarType(const Kernel& k, const Model& m, const std::wstring& name,
                                            host::Ptr<host::IVariable>& obj) override {
    return ComputeVarAttrs(k, m, name, obj);
  }
  host::VBool ComputeVarValidity(const Kernel&, const Model&, const std::wstring&,
                                 host::Ptr<host::IVariable>& obj) override {
    // Validity is whatever the object holds, either its default or what the fill procedure wrote.
    // Reading it is a host call of its own and appears in a running record.
    return obj->Validity();
  }
  host::Ptr<host::ICommand> ComputeCmdAttrs(const Kernel& k, const Model& m, const std::wstring& name,
                                            host::Ptr<host::ICommand>& obj) override {
    run(commands, k, m, name, obj);
    return obj;
  }
  host::Ptr<host::IArray> ComputeArrayAttrs(const Kernel& k, const Model& m, const std::wstring& name,
                                            host::Ptr<host::IArray>& obj) override {
    run(arrays, k, m, name, obj);
    return obj;
  }
  host::Ptr<host::ICollection> ComputeCollectionAttrs(const Kernel& k, const Model& m, const std::wstring& name,
                                                      host::Ptr<host::ICollection>& obj) override {
    run(collections, k, m, name, obj);
    return obj;
  }
  host::Ptr<host::IMenu> ComputeMenuAttrs(const Kernel&, const Model&, const std::wstring&,
                                          host::Ptr<host::IMenu>& obj) override {
    return obj;
  }
  host::Ptr<host::IMethod> ComputeMethodAttrs(const Kernel&, const Model&, const std::wstring&,
                                              host::Ptr<host::IMethod>& obj) override {
    return obj;
  }
  host::VBool ComputeMethodValidity(const Kernel&, const Model&, const std::wstring&,
                                    host::Ptr<host::IMethod>& obj) override {
    return obj->Validity();
  }
  host::Ptr<host::IRefreshRelation> ComputeRefreshSpecifier(const Kernel&, const Model&, const std::wstring&,
                                                            host::Ptr<host::IRefreshRelation>& obj) override {
    return obj;
  }
  host::Ptr<host::IUnitRelation> ComputeUnitSpecifier(const Kernel&, const Model&, const std::wstring&,
                                                      host::Ptr<host::IUnitRelation>& obj) override {
    return obj;
  }
  host::Ptr<host::IObject> ComputeEditDisplayAttrs(const Kernel&, const Model&, const std::wstring&,
                                                   host::Ptr<host::IObject>& obj) override {
    return obj;
  }
  host::Ptr<host::IObject> ComputeWriteAsOneSpecifier(const Kernel&, const Model&, const std::wstring&,
                                                      host::Ptr<host::IObject>& obj) override {
    return obj;
  }
  // The body does nothing and leaves the Boolean passed by reference as the caller set it.
  void ExecuteMethodBody(const Kernel&, const Model&, const std::wstring&, const host::Ptr<host::IObject>&,
                         host::VBool&) override {}
  host::Ptr<host::IValueCollection> GetCompilerAttrs() override { return platform::create<host::IValueCollection>(); }

  // Static, so that fill procedures and tests can use it without a component at hand. It creates
  // an object and therefore needs an active session context; the name and kind are not checked
  // against what is registered.
  static host::Ptr<host::IItemRef> ref(const std::wstring& name, std::int16_t kind) {
    auto reference = platform::create<host::IItemRef>();
    reference->Set(name, kind);
    return reference;
  }

 private:
  // Shared by the Compute methods that have a list. The name must match exactly and the first
  // match ends the search, so a second entry under the same name is not reached. Without a match
  // nothing is run or counted.
  template <class Object>
  void run(const std::vector<std::pair<std::wstring, Fill<Object>>>& items, const Kernel& k, const Model& m,
           const std::wstring& name, const host::Ptr<Object>& obj) {
    for (const auto& [item, fill] : items) {
      if (item != name) continue;
      // Counting comes before the call, so a procedure that throws still counts as a run, and so
      // does an item without a procedure.
      ++runs[name];
      // Calling an empty std::function would throw, and items such as selector are registered
      // without one.
      if (fill) fill(k, m, obj);
      return;
    }
  }
};

}  // namespace qirtest
