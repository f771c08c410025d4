#include "qirhart/objects/class_factory.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"

namespace qirhart {
namespace {

using Creator = host::Ptr<host::IObject> (*)(const Context&);

// One creator per class: the object is answered as the interface whose class name it carries.
template <class Interface, class Object>
std::pair<std::string_view, Creator> creatable() {
  return {Interface::kClassName, [](const Context& context) -> host::Ptr<host::IObject> {
            return host::Ptr<Interface>(make_object<Object>(context));
          }};
}

const std::map<std::string_view, Creator>& creators() {
  static const std::map<std::string_view, Creator> table = {
      creatable<host::IItemRef, ItemRef>(),
      creatable<host::INameList, NameList>(),
      creatable<host::IItemRefList, ItemRefList>(),
      creatable<host::IValueCollection, ValueCollection>(),
      creatable<host::IEnumValue, EnumValue>(),
      creatable<host::IOutputClassEntry, OutputClassEntry>(),
      creatable<host::IOutputClass, OutputClass>(),
      creatable<host::IStatusClass, StatusClass>(),
      creatable<host::IBitEnumValue, BitEnumValue>(),
      creatable<host::IIndexValueList, IndexValueList>(),
      creatable<host::IVariableType, VariableType>(),
      creatable<host::IVariable, Variable>(),
      creatable<host::IDataItem, DataItem>(),
      creatable<host::IDataItemList, DataItemList>(),
      creatable<host::ITransaction, Transaction>(),
      creatable<host::IResponseCode, ResponseCode>(),
      creatable<host::IResponseCodeList, ResponseCodeList>(),
      creatable<host::ICommand, Command>(),
      creatable<host::IMenuItem, MenuItem>(),
      creatable<host::IMenuItemList, MenuItemList>(),
      creatable<host::IMenu, Menu>(),
      creatable<host::IRefreshRelation, RefreshRelation>(),
      creatable<host::IUnitRelation, UnitRelation>(),
      creatable<host::IArrayElement, ArrayElement>(),
      creatable<host::IArrayElementList, ArrayElementList>(),
      creatable<host::IArray, Array>(),
      creatable<host::ICollectionMember, CollectionMember>(),
      creatable<host::ICollectionMemberList, CollectionMemberList>(),
      creatable<host::ICollection, Collection>(),
      creatable<host::IMethod, Method>(),
      creatable<host::IMethodCharArray, MethodCharArray>(),
  };
  return table;
}

std::mutex live_mutex;
std::vector<Context>& live_contexts() {
  static std::vector<Context> live;
  return live;
}
thread_local const Context* active_context = nullptr;

}  // namespace

void add_live_context(const Context& context) {
  std::lock_guard lock(live_mutex);
  live_contexts().push_back(context);
}

void remove_live_context(const HostContext* context) {
  std::lock_guard lock(live_mutex);
  auto& live = live_contexts();
  live.erase(std::remove_if(live.begin(), live.end(), [context](const Context& c) { return c.get() == context; }),
             live.end());
}

bool any_live_context() {
  std::lock_guard lock(live_mutex);
  return !live_contexts().empty();
}

host::Ptr<host::IObject> create_in_current_context(std::string_view class_name) {
  Context context;
  if (active_context) {
    context = *active_context;
  } else {
    std::lock_guard lock(live_mutex);
    if (!live_contexts().empty()) context = live_contexts().back();
  }
  return context ? create_host_object(context, class_name) : nullptr;
}

ActiveContext::ActiveContext(const Context& context) : previous_(active_context) {
  if (context) active_context = &context;
}
ActiveContext::~ActiveContext() { active_context = previous_; }

host::Ptr<host::IObject> create_host_object(const Context& context, std::string_view class_name) {
  auto found = creators().find(class_name);
  return found == creators().end() ? nullptr : found->second(context);
}

}  // namespace qirhart
