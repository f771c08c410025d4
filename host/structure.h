// Refresh and unit relations, reference arrays and collections.
#pragma once

#include "host/items.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

// Declares the abstract interfaces through which relations, reference arrays and collections are
// described to the host. An array or collection is built bottom up: fill an element or member, add
// it to its list, then hand that list to the owner. Where a name has two overloads, the one with a
// parameter sets and the one without reads. Objects are held by shared pointer.
class IRefreshRelation : public IObject {
 public:
  static constexpr const char* kClassName = "RefreshRelation";
  virtual void Init(const Ptr<IItemRef>& ref, std::int32_t a, std::int32_t b) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void RefreshItems(const Ptr<IItemRefList>& list) = 0;
  virtual Ptr<IItemRefList> RefreshItems() = 0;
  virtual void TriggerItems(const Ptr<IItemRefList>& list) = 0;
  virtual Ptr<IItemRefList> TriggerItems() = 0;
};

class IUnitRelation : public IObject {
 public:
  static constexpr const char* kClassName = "UnitRelation";
  virtual void Init(const Ptr<IItemRef>& ref, std::int32_t a, std::int32_t b) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void UnitVariable(const Ptr<IItemRef>& ref) = 0;
  virtual void Dependents(const Ptr<IItemRefList>& list) = 0;
  virtual Ptr<IItemRefList> Dependents() = 0;
};

// An element is found by its own Index(), which is separate from its place in the list. pv_member
// asks for the element with index 1, wherever that element stands.
class IArrayElement : public IObject {
 public:
  static constexpr const char* kClassName = "ArrayElement";
  virtual void Index(std::int32_t index) = 0;
  virtual std::int32_t Index() = 0;
  virtual void Reference(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IItemRef> Reference() = 0;
  virtual void Description(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
};

class IArrayElementList : public IObject {
 public:
  static constexpr const char* kClassName = "ArrayElementList";
  virtual void Add(const Ptr<IArrayElement>& element, std::int32_t before, std::int32_t after) = 0;
  virtual std::int32_t Count() = 0;
  // Valid positions run from 0 to Count() - 1. If the element with index 1 stands first, Item(0)
  // returns it, so do not pass an element index here.
  virtual Ptr<IArrayElement> Item(std::int32_t position) = 0;  // 0-based list position
};

class IArray : public IObject {
 public:
  static constexpr const char* kClassName = "Array";
  virtual void Init(const Ptr<IItemRef>& ref) = 0;
  // pv_member and element_at_index start from an array's AsItem() and call AsArray() on that item
  // before they ask the kernel for an element.
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Label(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual void Elements(const Ptr<IArrayElementList>& list) = 0;
  virtual Ptr<IArrayElementList> Elements() = 0;
};

class ICollectionMember : public IObject {
 public:
  static constexpr const char* kClassName = "CollectionMember";
  virtual void Name(const WText& name) = 0;
  virtual void Reference(const Ptr<IItemRef>& ref) = 0;
  virtual void Description(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
};

// Members can be added but not counted or read back through this interface; pv_member finds one by
// name through the kernel instead.
class ICollectionMemberList : public IObject {
 public:
  static constexpr const char* kClassName = "CollectionMemberList";
  virtual void Add(const Ptr<ICollectionMember>& member) = 0;
};

class ICollection : public IObject {
 public:
  static constexpr const char* kClassName = "Collection";
  virtual void Init(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Label(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual void Members(const Ptr<ICollectionMemberList>& list) = 0;
  virtual Ptr<ICollectionMemberList> Members() = 0;
};

}  // namespace host

#pragma GCC visibility pop
