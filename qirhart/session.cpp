/*
 * Builds the host's services around a component, indexes the items it registers and runs its
 * compute operations on them. A constructor starts the services before it sets up the data model,
 * and initialise() then passes the component the model and name lists. Items reach registered()
 * through the registry's callback and are stored in items_, with two maps giving their positions
 * by name and kind or by object address. Computing by name, as a whole pass or through a lookup
 * ends in run_compute(), which picks the operation by the item's kind. Lookups and the whole pass
 * collect failures in failures_, while compute() lets them reach its caller.
 */
#include "qirhart/session.h"

#include <stdexcept>

#include "platform/platform.h"
#include "qirhart/objects/class_factory.h"
#include "qirhart/objects/command_objects.h"
#include "qirhart/text.h"

namespace qirhart {
// The host's classes are created by the component through the platform as long as the session lives.
void Session::start_services() {
  session_started();
  // The callback here and the kernel below both hold this session's raw address, so the session
  // must stay where it was built; its copy operations are deleted.
  registry_ = make_object<ItemRegistry>(context_, [this](const host::Ptr<host::IItem>& view) { registered(view); });
  logger_ = make_object<Logger>(context_);
  kernel_impl_ = make_object<Kernel>(context_, static_cast<ItemDirectory*>(this));
  kernel_ = kernel_impl_;
  // The registry and the logger must exist by now, because the component model receives both
  // pointers here.
  component_model_impl_ = make_object<ComponentModel>(context_, registry_, logger_);
  component_model_ = component_model_impl_;
  command_list_ = make_object<NameList>(context_);
  relation_list_ = make_object<NameList>(context_);
}

void Session::stop_services() {
  // The kernel is shared and holds a raw pointer to this session, so it is detached first, while
  // the session's members are still intact.
  if (kernel_impl_) kernel_impl_->detach();
  session_ended();
}

Session::Session(const std::filesystem::path& component_folder) : context_(std::make_shared<HostContext>()) {
  start_services();
  try {
    platform::load_library(component_folder, kComponentLibrary);
    auto data_model = host::query<host::IDDDataModel>(platform::create_instance(kComponentLibrary, "DDDataModel"));
    identity_ =
        host::query<host::IKernelInformation>(platform::create_instance(kComponentLibrary, "KernelInformation"));
    // Both objects are checked before the data model is wrapped, so a session built this way has a
    // model and an identity.
    if (!data_model || !identity_) {
      throw platform::PlatformError(std::string("the component library ") + kComponentLibrary +
                                    " does not create DDDataModel and KernelInformation");
    }
    model_ = std::make_unique<HostDataModel>(data_model, context_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the services started
    // above have to be stopped here.
    stop_services();
    throw;
  }
}

Session::Session(host::Ptr<host::IDDDataModel> data_model, host::Ptr<host::IKernelInformation> identity)
    : context_(std::make_shared<HostContext>()) {
  start_services();
  model_ = std::make_unique<HostDataModel>(std::move(data_model), context_);
  identity_ = std::move(identity);
}

Session::~Session() { stop_services(); }

// The same two lists go through all eight calls, so later operations see what earlier ones left in
// them. An exception ends the sequence and reaches the caller.
void Session::initialise() {
  const host::Ptr<host::INameList> commands = command_list_;
  const host::Ptr<host::INameList> relations = relation_list_;
  model_->InitVariables(component_model_, commands, relations);
  model_->InitCommands(component_model_, commands, relations);
  model_->InitMenus(component_model_, commands, relations);
  model_->InitEditDisplays(component_model_, commands, relations);
  model_->InitMethods(component_model_, commands, relations);
  model_->InitRelations(component_model_, commands, relations);
  model_->InitArrays(component_model_, commands, relations);
  model_->InitCollections(component_model_, commands, relations);
}

void Session::set_method_runtime_factory(ComponentModel::RuntimeFactory factory) {
  component_model_impl_->set_runtime_factory(std::move(factory));
}

// The registry takes the item as it stands when added: the component sets the reference first.
void Session::registered(const host::Ptr<host::IItem>& view) {
  auto* known = concrete<ItemView>(view);
  // A view that is not the host's own ItemView has no owner to index, so it is ignored.
  if (!known) return;
  ItemObject& object = known->owner();
  auto ref = object.ref_value();
  Item item;
  item.name = ref ? ref->name : host::WText();
  // An item without a reference gets an empty name and kind -1; a reference without a kind also
  // gives -1.
  item.kind = ref && ref->kind ? *ref->kind : -1;
  item.view = view;
  item.object = &object;
  // The maps keep positions because growth of the vector can move its elements. The position is
  // the size before the push, so the third item is stored as 2. With a duplicate name and kind,
  // emplace keeps the first position, while the later item is still appended to items_.
  by_name_.emplace(std::make_pair(item.name, item.kind), items_.size());
  by_object_.emplace(&object, items_.size());
  items_.push_back(std::move(item));
}

// The pointer leads into items_, so a later registration can invalidate it.
const Session::Item* Session::item(const host::WText& name, std::int16_t kind) const {
  auto found = by_name_.find({name, kind});
  return found == by_name_.end() ? nullptr : &items_[found->second];
}

// Names may repeat across kinds; the item registered first wins.
const Session::Item* Session::item(const host::WText& name) const {
  for (const auto& candidate : items_) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

ItemObject* Session::find(const host::WText& name, std::int16_t kind) {
  const Item* found = item(name, kind);
  return found ? found->object : nullptr;
}

ItemObject* Session::find_any(const host::WText& name) {
  const Item* found = item(name);
  return found ? found->object : nullptr;
}

Session::Item* Session::entry_of(const ItemObject& object) {
  auto found = by_object_.find(&object);
  return found == by_object_.end() ? nullptr : &items_[found->second];
}

// A lookup made while an item is being computed: the found item is computed first, as the host's own
// work (not recorded). An item already in progress (a lookup of itself, or a cycle) is answered as it
// stands. A failure belongs to the item looked up, not to the request that looked it up.
void Session::ensure_computed(ItemObject& object) {
  Item* entry = entry_of(object);
  if (!entry || entry->computed || entry->computing) return;
  Recorder::Pause pause(context_->recorder);
  try {
    run_compute(*entry);
  } catch (const std::exception& error) {
    failures_.push_back({entry->name, describe_error(error)});
  }
}

// The item is returned even when computing it failed, so a caller that needs to know must look in
// failures().
const Session::Item* Session::computed(const host::WText& name) {
  const Item* found = item(name);
  if (found) ensure_computed(*found->object);
  return found;
}

// A command's number is read after computing it, so commands are computed in registration order
// until one matches, and those behind the match are left alone. A command with no number set
// matches nothing.
std::shared_ptr<Command> Session::command_by_number(std::int32_t number) {
  for (auto& entry : items_) {
    if (entry.kind != host::kCommandRef) continue;
    ensure_computed(*entry.object);
    auto* command = dynamic_cast<Command*>(entry.object);
    if (command && command->number() == number) {
      return std::dynamic_pointer_cast<Command>(command->shared_from_this());
    }
  }
  return nullptr;
}

void Session::compute(const host::WText& name) {
  for (auto& entry : items_) {
    if (entry.name == name) {
      run_compute(entry);
      return;
    }
  }
  throw std::invalid_argument("no registered item named " + utf8(name));
}

void Session::compute_all() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // An item may already have been computed through a lookup made by an earlier item in this same
    // pass.
    if (items_[i].computed) continue;
    try {
      run_compute(items_[i]);
    } catch (const std::exception& error) {
      failures_.push_back({items_[i].name, describe_error(error)});
    }
  }
}

void Session::run_compute(Item& entry) {
  struct InProgress {
    Item& entry;
    explicit InProgress(Item& e) : entry(e) { entry.computing = true; }
    ~InProgress() { entry.computing = false; }
  } in_progress(entry);
  // Set before the work, so an item that throws still counts as computed: lookups and
  // compute_all() do not try it again, but compute() does.
  entry.computed = true;

  const host::WText name = entry.name;
  const auto object = entry.object->as_object();
  auto& k = kernel_;
  auto& m = component_model_;
  switch (entry.kind) {
    case host::kVariableRef: {
      auto obj = host::query<host::IVariable>(object);
      model_->ComputeVarAttrs(k, m, name, obj);
      // The object is queried afresh so that the validity call starts from the registered object,
      // whatever the first call did to obj. If the attribute call throws, validity is not
      // computed.
      obj = host::query<host::IVariable>(object);
      model_->ComputeVarValidity(k, m, name, obj);
      break;
    }
    case host::kCommandRef: {
      auto obj = host::query<host::ICommand>(object);
      model_->ComputeCmdAttrs(k, m, name, obj);
      break;
    }
    case host::kMenuRef: {
      auto obj = host::query<host::IMenu>(object);
      model_->ComputeMenuAttrs(k, m, name, obj);
      break;
    }
    case host::kMethodRef: {
      auto obj = host::query<host::IMethod>(object);
      model_->ComputeMethodAttrs(k, m, name, obj);
      obj = host::query<host::IMethod>(object);
      model_->ComputeMethodValidity(k, m, name, obj);
      break;
    }
    case host::kRefreshRelationRef: {
      auto obj = host::query<host::IRefreshRelation>(object);
      model_->ComputeRefreshSpecifier(k, m, name, obj);
      break;
    }
    case host::kUnitRelationRef: {
      auto obj = host::query<host::IUnitRelation>(object);
      model_->ComputeUnitSpecifier(k, m, name, obj);
      break;
    }
    case host::kArrayRef: {
      auto obj = host::query<host::IArray>(object);
      model_->ComputeArrayAttrs(k, m, name, obj);
      break;
    }
    case host::kCollectionRef: {
      auto obj = host::query<host::ICollection>(object);
      model_->ComputeCollectionAttrs(k, m, name, obj);
      break;
    }
    // Other kinds have no operation to run and simply end up marked as computed.
    default: break;
  }
}

}  // namespace qirhart
