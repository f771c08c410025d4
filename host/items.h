// Item references, item views, lists of references and the services handed to every item procedure.
#pragma once

#include <vector>

#include "host/kinds.h"
#include "host/values.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

class IVariable;
class ICommand;
class IMenu;
class IMethod;
class IRefreshRelation;
class IUnitRelation;
class IArray;
class ICollection;
class IMethodRuntime;

// (name, kind) naming one item. An empty Ptr stands for "nothing".
class IItemRef : public IObject {
 public:
  static constexpr const char* kClassName = "ItemRef";
  virtual void Set(const WText& name, std::int16_t kind) = 0;
  virtual WText Name() = 0;
  virtual std::int16_t Kind() = 0;
};

// The common view of a registered item, and the way to its kind-specific view.
class IItem : public IObject {
 public:
  virtual Ptr<IItemRef> Reference() = 0;
  virtual Ptr<IVariable> AsVariable() = 0;
  virtual Ptr<ICommand> AsCommand() = 0;
  virtual Ptr<IMenu> AsMenu() = 0;
  virtual Ptr<IMethod> AsMethod() = 0;
  virtual Ptr<IArray> AsArray() = 0;
  virtual Ptr<ICollection> AsCollection() = 0;
};

// Ordered list of item references (command list, relation list, action lists).
class INameList : public IObject {
 public:
  static constexpr const char* kClassName = "NameList";
  virtual void Add(const Ptr<IItemRef>& ref) = 0;
  virtual std::int32_t Count() = 0;
  virtual Ptr<IItemRef> Item(std::int32_t index) = 0;  // 0-based
};

// Ordered list of item references of a relation, and the abort list of a method run.
class IItemRefList : public IObject {
 public:
  static constexpr const char* kClassName = "ItemRefList";
  virtual void Add(const Ptr<IItemRef>& ref) = 0;
  virtual std::int32_t Count() = 0;
  virtual Ptr<IItemRef> Item(std::int32_t index) = 0;  // 0-based
};

class IItemRegistry : public IObject {
 public:
  virtual void Add(const Ptr<IItem>& item) = 0;
};

class ILogger : public IObject {
 public:
  virtual void Write(const WText& line) = 0;
};

// A local of a method body as the locals map refers to it: a character array object, or an integer or an
// identifier array held by the body and reached by reference.
class IMethodCharArray;
struct LocalRef {
  Ptr<IMethodCharArray> char_array;
  std::int32_t* integer = nullptr;
  std::vector<std::int32_t>* identifiers = nullptr;
};

// General-purpose keyed collection (compiler attributes, the locals map of a method run).
class IValueCollection : public IObject {
 public:
  static constexpr const char* kClassName = "ValueCollection";
  virtual void Add(const WText& key, const LocalRef& value) = 0;
  virtual std::int32_t Count() = 0;
};

// Looks items up while a request runs. A lookup that finds nothing answers an empty Ptr.
class IKernel : public IObject {
 public:
  virtual Ptr<IVariable> Variable(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IArray> Array(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<ICollection> Collection(const Ptr<IItemRef>& ref) = 0;
  // The item that element `index` of the array refers to.
  virtual Ptr<IItem> ArrayElement(const Ptr<IArray>& array, const Variant& index) = 0;
  // The item that the named member of the collection refers to.
  virtual Ptr<IItem> CollectionMember(const Ptr<ICollection>& collection, const WText& member) = 0;
};

class IComponentModel : public IObject {
 public:
  virtual Ptr<IItemRegistry> Registry() = 0;
  virtual Ptr<ILogger> Logger() = 0;
  // `context` is the execution context the host handed to ExecuteMethodBody.
  virtual Ptr<IMethodRuntime> CreateMethodRuntime(const Ptr<IObject>& context, const WText& method_name) = 0;
};

}  // namespace host

#pragma GCC visibility pop
