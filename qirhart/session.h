// One host session with the component: the host's services and value store, the component loaded
// through the platform, its items registered, and the computing of items on request or on demand.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/all.h"
#include "qirhart/host_data_model.h"
#include "qirhart/objects/item_objects.h"
#include "qirhart/services/services.h"

namespace qirhart {

class Command;

inline constexpr const char* kComponentLibrary = "QIRKAL_H7E520101";

class Session : private ItemDirectory {
 public:
  // Registers the host's classes with the platform, loads the component from `component_folder` and
  // creates DDDataModel and KernelInformation. Throws platform::PlatformError naming what is missing.
  explicit Session(const std::filesystem::path& component_folder);
  // A session over data model and identity objects created elsewhere (a stand-in component in tests).
  Session(host::Ptr<host::IDDDataModel> data_model, host::Ptr<host::IKernelInformation> identity);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The eight initialisation operations, in the order a host calls them.
  void initialise();

  // The data model as the host calls it (the host prepares item objects before requests).
  host::IDDDataModel& model() { return *model_; }
  host::IKernelInformation& identity() { return *identity_; }
  const host::Ptr<host::IKernel>& kernel() const { return kernel_; }
  const host::Ptr<host::IComponentModel>& component_model() const { return component_model_; }
  Kernel& kernel_faults() { return *kernel_impl_; }
  hart::ValueStore& values() { return context_->values; }
  Recorder& recorder() { return context_->recorder; }
  const Context& context() const { return context_; }

  // The lists handed to every initialisation operation.
  const std::shared_ptr<NameList>& command_list() const { return command_list_; }
  const std::shared_ptr<NameList>& relation_list() const { return relation_list_; }
  const std::vector<host::WText>& log_lines() const { return logger_->lines(); }
  void clear_log() { logger_->clear(); }
  // Drops the lines written after the first `count` (what the host's own work made the component say).
  void keep_log_lines(std::size_t count) { logger_->keep_first(count); }

  // Method bodies get their runtime from this factory (none by default).
  void set_method_runtime_factory(ComponentModel::RuntimeFactory factory);

  // A registered item: name and kind as registered, its view and object.
  struct Item {
    host::WText name;
    std::int16_t kind = -1;
    host::Ptr<host::IItem> view;
    ItemObject* object = nullptr;
    bool computed = false;
    bool computing = false;
  };
  // In registration order.
  const std::vector<Item>& items() const { return items_; }
  const Item* item(const host::WText& name, std::int16_t kind) const;
  const Item* item(const host::WText& name) const;  // of any kind
  // The registered object of that name as its concrete class (Variable, Command, ...), or nullptr.
  template <class T>
  std::shared_ptr<T> object(const host::WText& name, std::int16_t kind) const {
    const Item* found = item(name, kind);
    return found ? std::dynamic_pointer_cast<T>(found->object->shared_from_this()) : nullptr;
  }

  // The registered item of that name (any kind), computed first if it has not been yet, as a kernel
  // lookup would (not recorded; a failure is noted in failures()). nullptr when nothing has the name.
  const Item* computed(const host::WText& name);
  // The registered command with that HART command number, its commands computed as needed.
  std::shared_ptr<Command> command_by_number(std::int32_t number);

  // Runs the item's compute operations on its registered object (variables and methods: attributes
  // then validity), whether computed before or not. Errors reach the caller.
  void compute(const host::WText& name);
  // Computes, in registration order, every item not computed yet; an item whose request fails is
  // noted in failures() and the others go on.
  void compute_all();

  struct Failure {
    host::WText item;
    std::string message;
  };
  const std::vector<Failure>& failures() const { return failures_; }

 private:
  ItemObject* find(const host::WText& name, std::int16_t kind) override;
  ItemObject* find_any(const host::WText& name) override;
  void ensure_computed(ItemObject& item) override;

  void start_services();
  void stop_services();
  void registered(const host::Ptr<host::IItem>& view);
  void run_compute(Item& item);
  Item* entry_of(const ItemObject& object);

  Context context_;
  std::shared_ptr<ItemRegistry> registry_;
  std::shared_ptr<Logger> logger_;
  std::shared_ptr<Kernel> kernel_impl_;
  host::Ptr<host::IKernel> kernel_;
  std::shared_ptr<ComponentModel> component_model_impl_;
  host::Ptr<host::IComponentModel> component_model_;
  std::shared_ptr<NameList> command_list_;
  std::shared_ptr<NameList> relation_list_;
  std::unique_ptr<HostDataModel> model_;
  host::Ptr<host::IKernelInformation> identity_;

  std::vector<Item> items_;
  std::map<std::pair<host::WText, std::int16_t>, std::size_t> by_name_;
  std::map<const ItemObject*, std::size_t> by_object_;
  std::vector<Failure> failures_;
};

}  // namespace qirhart
