#include "items/commands/lookups.h"

namespace component::commands {

namespace {

constexpr std::wstring_view kNotAVariable = L"reference must evaluate to variable";

// The array object of a registered reference array, or null when the host has none of that name.
Ptr<host::IItem> array_item(const Kernel& kernel, std::wstring_view name) {
  auto array = kernel->Array(make_ref(name, host::kArrayRef));
  return array ? array->AsItem() : nullptr;
}

}  // namespace

// Two checks report a missing item, one after the element and one after the member lookup, so a
// missing element 1 is reported twice at the same position. A host without dynamic_variables at all
// is treated like one without its element 1.
Ptr<host::IItemRef> pv_member(std::wstring_view member, const SourcePosition& at, const Kernel& kernel,
                              const Model& model) {
  Ptr<host::IItem> found;
  if (auto array = array_item(kernel, L"dynamic_variables")) {
    found = kernel->ArrayElement(array->AsArray(), Variant(std::int16_t{1}));
  }
  if (!found) {
    log_diagnostic(model, at, kReferenceIsNothing);
  } else {
    // An element that is no collection has no members.
    auto collection = found->AsCollection();
    found = collection ? kernel->CollectionMember(collection, WText(member)) : nullptr;
  }
  if (!found) {
    log_diagnostic(model, at, kReferenceIsNothing);
    return nullptr;
  }
  auto ref = found->Reference();
  if (!ref || ref->Kind() != host::kVariableRef) {
    log_diagnostic(model, at, kNotAVariable);
    return nullptr;
  }
  return ref;
}

// The index is read afresh for every item, so each item follows the index as it is at that moment.
// Whatever the element is, it is taken as it stands. A host lacking the array or the index variable
// is reported like a missing element.
Ptr<host::IItemRef> element_at_index(std::wstring_view array, const SourcePosition& at, const Kernel& kernel,
                                     const Model& model) {
  Ptr<host::IItem> found;
  if (auto item = array_item(kernel, array)) {
    if (auto index = kernel->Variable(make_ref(L"variable_array_index", host::kVariableRef))) {
      auto value = index->Value();
      found = kernel->ArrayElement(item->AsArray(), value);
    }
  }
  if (!found) {
    log_diagnostic(model, at, kReferenceIsNothing);
    return nullptr;
  }
  return found->Reference();
}

}  // namespace component::commands
