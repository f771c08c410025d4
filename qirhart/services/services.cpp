/*
 * Implements the services that item procedures call: registration, logging, item lookup and the
 * component model that hands these out. Every public call is recorded before it is carried out, so
 * a lookup that finds nothing or a call that throws is recorded too. Kernel lookups go through the
 * item directory, which finds the item and computes it before it is answered. Hidden names and
 * redirections are applied on the way.
 */
#include "qirhart/services/services.h"

#include "qirhart/objects/structure_objects.h"

namespace qirhart {

void ItemRegistry::Add(const host::Ptr<host::IItem>& item) {
  record("Add", item);
  if (on_add_) on_add_(item);
}

void Logger::Write(const host::WText& line) {
  record("Write", line);
  lines_.push_back(line);
}

ItemObject* Kernel::lookup(const host::Ptr<host::IItemRef>& ref, std::int16_t kind) {
  auto wanted = read_ref(ref);
  // The kind inside the reference must match the kind asked for, so asking for a variable with an
  // array's reference finds nothing. Hidden names are stopped here, before anything is computed.
  if (!directory_ || !wanted || wanted->kind != kind || hidden_.count(wanted->name)) return nullptr;
  ItemObject* item = directory_->find(wanted->name, kind);
  if (item) directory_->ensure_computed(*item);
  return item;
}

host::Ptr<host::IVariable> Kernel::Variable(const host::Ptr<host::IItemRef>& ref) {
  record("Variable", ref);
  ItemObject* item = lookup(ref, host::kVariableRef);
  // The cast gives an empty Ptr when the registered object does not implement the interface.
  return item ? std::dynamic_pointer_cast<host::IVariable>(item->as_object()) : nullptr;
}

host::Ptr<host::IArray> Kernel::Array(const host::Ptr<host::IItemRef>& ref) {
  record("Array", ref);
  ItemObject* item = lookup(ref, host::kArrayRef);
  return item ? std::dynamic_pointer_cast<host::IArray>(item->as_object()) : nullptr;
}

host::Ptr<host::ICollection> Kernel::Collection(const host::Ptr<host::IItemRef>& ref) {
  record("Collection", ref);
  ItemObject* item = lookup(ref, host::kCollectionRef);
  return item ? std::dynamic_pointer_cast<host::ICollection>(item->as_object()) : nullptr;
}

// The common last step for elements, members and redirections. It tests the name of the item
// finally reached, so hiding a target works even when its array or collection is visible. Callers
// must have checked directory_ first, because it is used here without a test.
host::Ptr<host::IItem> Kernel::answer(ItemObject* item) {
  if (!item) return nullptr;
  auto ref = item->ref_value();
  if (ref && hidden_.count(ref->name)) return nullptr;
  directory_->ensure_computed(*item);
  return item->view();
}

host::Ptr<host::IItem> Kernel::answer_redirect(const host::WText& target) {
  // An empty target is a deliberate "nothing", unlike a missing redirection, which leaves the
  // normal lookup in force.
  if (target.empty()) return nullptr;
  return answer(directory_->find_any(target));
}

// The element is looked for in the array's element list as it stands now: the list the array's last
// attribute request built.
host::Ptr<host::IItem> Kernel::ArrayElement(const host::Ptr<host::IArray>& array, const host::Variant& index) {
  record("ArrayElement", array, index);
  auto* known = concrete<qirhart::Array>(array);
  if (!directory_ || !known) return nullptr;
  // Redirections come before the array is computed, so a redirected element does not depend on
  // what the array defines. The index is cut to a whole number for this search: 2.0 finds the
  // redirection stored for 2.
  if (auto name = known->ref_value(); name && host::is_number(index)) {
    auto redirect = element_redirects_.find({name->name, static_cast<std::int32_t>(host::to_double(index))});
    if (redirect != element_redirects_.end()) return answer_redirect(redirect->second);
  }
  directory_->ensure_computed(*known);
  const auto* element = known->element(index);
  if (!element) return nullptr;
  auto target = read_ref(element->reference());
  // The directory needs a kind as well as a name, so a reference that carries no kind cannot be
  // followed.
  if (!target || !target->kind) return nullptr;
  return answer(directory_->find(target->name, *target->kind));
}

host::Ptr<host::IItem> Kernel::CollectionMember(const host::Ptr<host::ICollection>& collection,
                                                const host::WText& member) {
  record("CollectionMember", collection, member);
  auto* known = concrete<qirhart::Collection>(collection);
  if (!directory_ || !known) return nullptr;
  // As with array elements, a redirection wins over the collection's own definition and spares
  // computing it.
  if (auto name = known->ref_value()) {
    auto redirect = member_redirects_.find({name->name, member});
    if (redirect != member_redirects_.end()) return answer_redirect(redirect->second);
  }
  directory_->ensure_computed(*known);
  const auto* found = known->member(member);
  if (!found) return nullptr;
  auto target = read_ref(found->reference());
  if (!target || !target->kind) return nullptr;
  return answer(directory_->find(target->name, *target->kind));
}

void Kernel::redirect_element(const host::WText& array, std::int32_t index, const host::WText& target) {
  // Setting the same array and index again replaces the earlier target.
  element_redirects_[{array, index}] = target;
}

void Kernel::redirect_member(const host::WText& collection, const host::WText& member, const host::WText& target) {
  member_redirects_[{collection, member}] = target;
}

host::Ptr<host::IItemRegistry> ComponentModel::Registry() {
  record("Registry");
  return registry_;
}

host::Ptr<host::ILogger> ComponentModel::Logger() {
  record("Logger");
  return logger_;
}

host::Ptr<host::IMethodRuntime> ComponentModel::CreateMethodRuntime(const host::Ptr<host::IObject>& context,
                                                                    const host::WText& method_name) {
  record("CreateMethodRuntime", context, method_name);
  // The factory has to be set before a body runs. Throwing here tells the caller plainly, where an
  // empty Ptr would only fail at its first use.
  if (!runtime_factory_) {
    throw host::HostError(host::kNotFound, L"IComponentModel.CreateMethodRuntime", L"no method runtime");
  }
  return runtime_factory_(context, method_name);
}

}  // namespace qirhart
