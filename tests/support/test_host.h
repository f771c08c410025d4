// The recording test host: the host object library (qirhart) with its call recorder, and the component
// loaded through the platform layer from the build folder, initialised as a host does it.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/all.h"
#include "qirhart/objects/class_factory.h"

namespace qirhart {
class Session;
}

namespace qirtest {

class TestHost {
 public:
  // Registers the host classes, loads the component, creates DDDataModel and runs the eight
  // initialisation operations. Nothing is computed yet.
  TestHost();
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  host::IDDDataModel& model();
  host::IKernelInformation& identity();
  const host::Ptr<host::IKernel>& kernel();
  const host::Ptr<host::IComponentModel>& component_model();
  // The host session underneath: its registry, value store, recorder and method runtime hook.
  qirhart::Session& session();
  // While the answer lives, this thread stands where a host's call into the component runs: the
  // component's parts called directly (not through the host's data model), and the objects a test makes
  // through the platform as the component or a host would, belong to this host's session.
  qirhart::ActiveContext in_call();

  // The host's current value of a variable (what IVariable.Value answers); `set_value(name, {})` empties it.
  void set_value(const std::wstring& variable, host::Variant value);
  host::Variant value(const std::wstring& variable);

  // The registered item objects, by name (empty Ptr when no item of that kind has the name).
  host::Ptr<host::IVariable> variable(const std::wstring& name);
  host::Ptr<host::ICommand> command(const std::wstring& name);
  host::Ptr<host::IMenu> menu(const std::wstring& name);
  host::Ptr<host::IMethod> method(const std::wstring& name);
  host::Ptr<host::IRefreshRelation> refresh_relation(const std::wstring& name);
  host::Ptr<host::IUnitRelation> unit_relation(const std::wstring& name);
  host::Ptr<host::IArray> array(const std::wstring& name);
  host::Ptr<host::ICollection> collection(const std::wstring& name);

  // Runs the item's compute operation(s) on its registered object, exactly as `qirhost dump` does
  // (variables: ComputeVarAttrs then ComputeVarValidity; methods: attrs then validity), and answers the
  // item's JSON as the dump prints it under its kind ("variables", "commands", ...). Kernel lookups made
  // by the procedure are answered from items computed first on demand, as in the dump.
  nlohmann::json compute(const std::wstring& name);

  // Runs `call` with the recorder on and answers every host call the component made meanwhile, one line
  // per call in `qirhost trace` form: IInterface.Operation(arguments). Lookups the kernel computes on
  // demand are done before recording starts (as `qirhost trace` does) when `name` is given.
  std::vector<std::string> trace(const std::function<void()>& call, const std::wstring& name = L"");

  // The whole dump document (identity, registry, lists, every item computed once, log).
  nlohmann::json dump();

  // Host log lines written so far (UTF-8), and clearing them.
  std::vector<std::string> log();
  void clear_log();

  // Kernel faults for tests: lookups of `name` (IKernel.Variable/Array/Collection, and as the target of
  // an array element or collection member) find nothing; `restore` undoes it.
  void hide(const std::wstring& name);
  void restore(const std::wstring& name);
  // Array element `index` of `array`, respectively member `member` of `collection`, answers the item
  // named `target` (any kind), or nothing when `target` is empty; overrides what the item defines.
  void redirect_element(const std::wstring& array, int index, const std::wstring& target);
  void redirect_member(const std::wstring& collection, const std::wstring& member, const std::wstring& target);

 private:
  struct Impl;
  Impl* impl_;
};

// UTF-8 of a wide text, and back.
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace qirtest
