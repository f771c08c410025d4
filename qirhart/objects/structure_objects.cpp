/*
 * Holds the items that tie others together: refresh and unit relations, arrays and collections.
 * Each is given its reference by Init and then its lists, which are shared and may be filled
 * before or after being attached. Component calls are recorded. Array::element and
 * Collection::member are unrecorded lookups that search those lists and see only concrete host
 * objects with an index or name set.
 */
#include "qirhart/objects/structure_objects.h"

#include <string>

namespace qirhart {

// Only the reference is kept; a and b appear in the record alone.
void RefreshRelation::Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) {
  record("Init", ref, a, b);
  reference_ = ref;
}

host::Ptr<host::IItem> RefreshRelation::AsItem() {
  record("AsItem");
  return view();
}

// Replaces the whole list and leaves the trigger list alone; the two are set independently.
void RefreshRelation::RefreshItems(const host::Ptr<host::IItemRefList>& list) {
  record("RefreshItems", list);
  refresh_ = list;
}

// Returns the attached list itself, not a copy, so adding to it changes the relation. Null until
// one is set.
host::Ptr<host::IItemRefList> RefreshRelation::RefreshItems() {
  record("RefreshItems");
  return refresh_;
}

void RefreshRelation::TriggerItems(const host::Ptr<host::IItemRefList>& list) {
  record("TriggerItems", list);
  triggers_ = list;
}

host::Ptr<host::IItemRefList> RefreshRelation::TriggerItems() {
  record("TriggerItems");
  return triggers_;
}

// The cast crosses from the HostObject base to the interface base of the same object, so the
// result shares its ownership.
host::Ptr<host::IObject> RefreshRelation::as_object() {
  return std::dynamic_pointer_cast<host::IRefreshRelation>(shared_from_this());
}

void UnitRelation::Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) {
  record("Init", ref, a, b);
  reference_ = ref;
}

host::Ptr<host::IItem> UnitRelation::AsItem() {
  record("AsItem");
  return view();
}

// Stores a single reference, so a second call replaces the first; the dependents are kept as a
// list.
void UnitRelation::UnitVariable(const host::Ptr<host::IItemRef>& ref) {
  record("UnitVariable", ref);
  unit_ = ref;
}

void UnitRelation::Dependents(const host::Ptr<host::IItemRefList>& list) {
  record("Dependents", list);
  dependents_ = list;
}

host::Ptr<host::IItemRefList> UnitRelation::Dependents() {
  record("Dependents");
  return dependents_;
}

host::Ptr<host::IObject> UnitRelation::as_object() {
  return std::dynamic_pointer_cast<host::IUnitRelation>(shared_from_this());
}

void ArrayElement::Index(std::int32_t index) {
  record("Index", index);
  index_ = index;
}

// An element without an index answers 0 here. Array::element tests the optional instead, so such
// an element is not found under index 0.
std::int32_t ArrayElement::Index() {
  record("Index");
  return index_.value_or(0);
}

void ArrayElement::Reference(const host::Ptr<host::IItemRef>& ref) {
  record("Reference", ref);
  reference_ = ref;
}

host::Ptr<host::IItemRef> ArrayElement::Reference() {
  record("Reference");
  return reference_;
}

void ArrayElement::Description(const host::WText& text) {
  record("Description", text);
  description_ = text;
}

void ArrayElement::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

// A before of 1 inserts at the front, anything else appends. This sets the position only and
// leaves the element's own index unchanged.
void ArrayElementList::Add(const host::Ptr<host::IArrayElement>& element, std::int32_t before, std::int32_t after) {
  record("Add", element, before, after);
  add_ordered(elements_, element, before);
}

std::int32_t ArrayElementList::Count() {
  record("Count");
  return static_cast<std::int32_t>(elements_.size());
}

// Takes a position from 0, not an element's index: if the first element has index 5, Item(0)
// returns it and Item(5) throws unless six elements exist.
host::Ptr<host::IArrayElement> ArrayElementList::Item(std::int32_t position) {
  record("Item", position);
  if (position < 0 || static_cast<std::size_t>(position) >= elements_.size()) {
    throw host::HostError(host::kInvalidArgument, L"IArrayElementList.Item",
                          L"no element at position " + std::to_wstring(position));
  }
  return elements_[static_cast<std::size_t>(position)];
}

void Array::Init(const host::Ptr<host::IItemRef>& ref) {
  record("Init", ref);
  reference_ = ref;
}

host::Ptr<host::IItem> Array::AsItem() {
  record("AsItem");
  return view();
}

void Array::Label(const host::WText& text) {
  record("Label", text);
  label_ = text;
}

void Array::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

// The array shares the list and does not check it for repeated indices.
void Array::Elements(const host::Ptr<host::IArrayElementList>& list) {
  record("Elements", list);
  elements_ = list;
}

host::Ptr<host::IArrayElementList> Array::Elements() {
  record("Elements");
  return elements_;
}

host::Ptr<host::IObject> Array::as_object() { return std::dynamic_pointer_cast<host::IArray>(shared_from_this()); }

// Indices are whole numbers: an index variant that is not one (a fraction, a text) selects no element.
const ArrayElement* Array::element(const host::Variant& index) const {
  const auto* list = concrete<ArrayElementList>(elements_);
  // Covers a list that is unset or not a host object, as well as an index that is not a number.
  if (!list || !host::is_number(index)) return nullptr;
  // Comparing as doubles is exact, since a double holds every 32-bit integer: 2.0 finds index 2,
  // while 2.5 finds nothing. Converting to an integer first would make 2.5 select element 2.
  const double wanted = host::to_double(index);
  for (const auto& element : list->elements()) {
    const auto* known = concrete<ArrayElement>(element);
    // The first match wins, so list order decides between elements with equal indices. Empty or
    // foreign entries are skipped.
    if (known && known->index() && static_cast<double>(*known->index()) == wanted) return known;
  }
  return nullptr;
}

// The key by which Collection::member finds this entry; without it the member cannot be looked up.
void CollectionMember::Name(const host::WText& name) {
  record("Name", name);
  name_ = name;
}

void CollectionMember::Reference(const host::Ptr<host::IItemRef>& ref) {
  record("Reference", ref);
  reference_ = ref;
}

void CollectionMember::Description(const host::WText& text) {
  record("Description", text);
  description_ = text;
}

void CollectionMember::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

// Members are appended as they come, and repeated names are accepted.
void CollectionMemberList::Add(const host::Ptr<host::ICollectionMember>& member) {
  record("Add", member);
  members_.push_back(member);
}

void Collection::Init(const host::Ptr<host::IItemRef>& ref) {
  record("Init", ref);
  reference_ = ref;
}

host::Ptr<host::IItem> Collection::AsItem() {
  record("AsItem");
  return view();
}

void Collection::Label(const host::WText& text) {
  record("Label", text);
  label_ = text;
}

void Collection::Help(const host::WText& text) {
  record("Help", text);
  help_ = text;
}

// Replaces the list as a whole; members of an earlier list are not carried over.
void Collection::Members(const host::Ptr<host::ICollectionMemberList>& list) {
  record("Members", list);
  members_ = list;
}

host::Ptr<host::ICollectionMemberList> Collection::Members() {
  record("Members");
  return members_;
}

host::Ptr<host::IObject> Collection::as_object() {
  return std::dynamic_pointer_cast<host::ICollection>(shared_from_this());
}

// Returns a plain pointer that shares no ownership, so it is usable only while something keeps the
// member alive. Null when there is no readable list or no match.
const CollectionMember* Collection::member(const host::WText& name) const {
  const auto* list = concrete<CollectionMemberList>(members_);
  if (!list) return nullptr;
  for (const auto& member : list->members()) {
    const auto* known = concrete<CollectionMember>(member);
    // A member that was never named does not match even an empty name. With repeated names the
    // earliest in the list is returned.
    if (known && known->name() && *known->name() == name) return known;
  }
  return nullptr;
}

}  // namespace qirhart
