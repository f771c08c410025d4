// Refresh and unit relations, reference arrays and collections.
#pragma once

#include "qirhart/objects/item_objects.h"

namespace qirhart {

// Holds two separate reference lists, one for the items to refresh and one for the triggers, each
// null until assigned. The interface methods come in pairs that share a name and are told apart
// only by whether a list is passed.
class RefreshRelation final : public host::IRefreshRelation, public ItemObject {
 public:
  static constexpr const char* kInterface = "IRefreshRelation";
  // The context is moved into the base here, so a member initialiser added later could no longer
  // read the parameter and would have to go through the base's context().
  explicit RefreshRelation(Context context) : ItemObject(std::move(context), kInterface) {}
  void Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) override;
  host::Ptr<host::IItem> AsItem() override;
  void RefreshItems(const host::Ptr<host::IItemRefList>& list) override;
  host::Ptr<host::IItemRefList> RefreshItems() override;
  void TriggerItems(const host::Ptr<host::IItemRefList>& list) override;
  host::Ptr<host::IItemRefList> TriggerItems() override;

  // Gives the item as the plain host::IObject pointer that trace_operation needs, since the
  // compute operations take their object in that form before casting it to the exact interface.
  host::Ptr<host::IObject> as_object() override;

  // The returned reference is to the field itself, so it shows a later assignment; take a copy of
  // the pointer to keep the present list. The const covers only the pointer, and the list behind
  // it can still be changed.
  const host::Ptr<host::IItemRefList>& refresh_items() const { return refresh_; }
  const host::Ptr<host::IItemRefList>& trigger_items() const { return triggers_; }

 private:
  host::Ptr<host::IItemRefList> refresh_;
  host::Ptr<host::IItemRefList> triggers_;
};

// Pairs one unit reference with the list of items that depend on it. UnitVariable exists only as a
// setter, so unit_variable() is how C++ code reads the reference back.
class UnitRelation final : public host::IUnitRelation, public ItemObject {
 public:
  static constexpr const char* kInterface = "IUnitRelation";
  explicit UnitRelation(Context context) : ItemObject(std::move(context), kInterface) {}
  void Init(const host::Ptr<host::IItemRef>& ref, std::int32_t a, std::int32_t b) override;
  host::Ptr<host::IItem> AsItem() override;
  void UnitVariable(const host::Ptr<host::IItemRef>& ref) override;
  void Dependents(const host::Ptr<host::IItemRefList>& list) override;
  host::Ptr<host::IItemRefList> Dependents() override;

  host::Ptr<host::IObject> as_object() override;

  const host::Ptr<host::IItemRef>& unit_variable() const { return unit_; }
  const host::Ptr<host::IItemRefList>& dependents() const { return dependents_; }

 private:
  // Null is the only mark for "not set" here, so readers must test the pointer before following
  // it.
  host::Ptr<host::IItemRef> unit_;
  host::Ptr<host::IItemRefList> dependents_;
};

// A part of an array rather than an item in its own right: it derives from HostObject, so it has
// no Init, AsItem or as_object and is reached through the list that holds it.
class ArrayElement final : public host::IArrayElement, public HostObject {
 public:
  static constexpr const char* kInterface = "IArrayElement";
  explicit ArrayElement(Context context) : HostObject(std::move(context), kInterface) {}
  void Index(std::int32_t index) override;
  std::int32_t Index() override;
  void Reference(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItemRef> Reference() override;
  void Description(const host::WText& text) override;
  void Help(const host::WText& text) override;

  const std::optional<std::int32_t>& index() const { return index_; }
  const host::Ptr<host::IItemRef>& reference() const { return reference_; }
  const std::optional<host::WText>& description() const { return description_; }
  const std::optional<host::WText>& help() const { return help_; }

 private:
  // Optional because 0 is a possible index: an empty value means that no index was given, which a
  // plain integer could not express. Test it before dereferencing.
  std::optional<std::int32_t> index_;
  host::Ptr<host::IItemRef> reference_;
  std::optional<host::WText> description_;
  std::optional<host::WText> help_;
};

// An ordered list of elements. The position in the list and an element's own index are separate
// numbers: an element with index 5 may well be the first in the list.
class ArrayElementList final : public host::IArrayElementList, public HostObject {
 public:
  static constexpr const char* kInterface = "IArrayElementList";
  explicit ArrayElementList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::IArrayElement>& element, std::int32_t before, std::int32_t after) override;
  std::int32_t Count() override;
  host::Ptr<host::IArrayElement> Item(std::int32_t position) override;

  // The elements are exposed as interface pointers, so reading index() or the other const
  // accessors needs a cast to ArrayElement first. An addition to the vector can invalidate
  // iterators taken from it.
  const std::vector<host::Ptr<host::IArrayElement>>& elements() const { return elements_; }

 private:
  std::vector<host::Ptr<host::IArrayElement>> elements_;
};

// The array itself keeps only its texts and one pointer to a list, so its elements are exchanged
// as a whole through Elements. That pointer is null until a list is assigned, and then there are
// no elements to search.
class Array final : public host::IArray, public ItemObject {
 public:
  static constexpr const char* kInterface = "IArray";
  explicit Array(Context context) : ItemObject(std::move(context), kInterface) {}
  void Init(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> AsItem() override;
  void Label(const host::WText& text) override;
  void Help(const host::WText& text) override;
  void Elements(const host::Ptr<host::IArrayElementList>& list) override;
  host::Ptr<host::IArrayElementList> Elements() override;

  host::Ptr<host::IObject> as_object() override;

  const std::optional<host::WText>& label() const { return label_; }
  const std::optional<host::WText>& help() const { return help_; }
  const host::Ptr<host::IArrayElementList>& elements() const { return elements_; }
  // The first element of the current list whose index equals `index`; nullptr when there is none.
  const ArrayElement* element(const host::Variant& index) const;

 private:
  std::optional<host::WText> label_;
  std::optional<host::WText> help_;
  host::Ptr<host::IArrayElementList> elements_;
};

// The counterpart of ArrayElement for collections, identified by a name instead of a number. Its
// interface methods only write; reading goes through the const accessors.
class CollectionMember final : public host::ICollectionMember, public HostObject {
 public:
  static constexpr const char* kInterface = "ICollectionMember";
  explicit CollectionMember(Context context) : HostObject(std::move(context), kInterface) {}
  void Name(const host::WText& name) override;
  void Reference(const host::Ptr<host::IItemRef>& ref) override;
  void Description(const host::WText& text) override;
  void Help(const host::WText& text) override;

  const std::optional<host::WText>& name() const { return name_; }
  const host::Ptr<host::IItemRef>& reference() const { return reference_; }
  const std::optional<host::WText>& description() const { return description_; }
  const std::optional<host::WText>& help() const { return help_; }

 private:
  // An empty optional means that the name was never given, which differs from a name given as
  // empty text.
  std::optional<host::WText> name_;
  host::Ptr<host::IItemRef> reference_;
  std::optional<host::WText> description_;
  std::optional<host::WText> help_;
};

// Unlike ArrayElementList it offers no count or access by position through the interface, so
// members() is the way to walk it. The vector type does not itself keep names unique.
class CollectionMemberList final : public host::ICollectionMemberList, public HostObject {
 public:
  static constexpr const char* kInterface = "ICollectionMemberList";
  explicit CollectionMemberList(Context context) : HostObject(std::move(context), kInterface) {}
  void Add(const host::Ptr<host::ICollectionMember>& member) override;
  const std::vector<host::Ptr<host::ICollectionMember>>& members() const { return members_; }

 private:
  std::vector<host::Ptr<host::ICollectionMember>> members_;
};

// Built like Array, with the texts in optionals and the content behind one replaceable list
// pointer, but looked up by member name.
class Collection final : public host::ICollection, public ItemObject {
 public:
  static constexpr const char* kInterface = "ICollection";
  explicit Collection(Context context) : ItemObject(std::move(context), kInterface) {}
  void Init(const host::Ptr<host::IItemRef>& ref) override;
  host::Ptr<host::IItem> AsItem() override;
  void Label(const host::WText& text) override;
  void Help(const host::WText& text) override;
  void Members(const host::Ptr<host::ICollectionMemberList>& list) override;
  host::Ptr<host::ICollectionMemberList> Members() override;

  host::Ptr<host::IObject> as_object() override;

  const std::optional<host::WText>& label() const { return label_; }
  const std::optional<host::WText>& help() const { return help_; }
  const host::Ptr<host::ICollectionMemberList>& members() const { return members_; }
  // The first member of the current list named exactly `name`; nullptr when there is none.
  const CollectionMember* member(const host::WText& name) const;

 private:
  std::optional<host::WText> label_;
  std::optional<host::WText> help_;
  host::Ptr<host::ICollectionMemberList> members_;
};

}  // namespace qirhart
