/*
 * Creates host objects by class name and ties each one to the right session. A static table maps
 * names to creator functions, and create_host_object looks a name up there. The platform calls in
 * through create_in_current_context, which takes its context from a thread-local pointer that
 * ActiveContext sets and restores. A mutex-guarded count of live sessions decides when that
 * callback is registered and removed, so session_started and session_ended must be called in
 * pairs.
 */
#include "qirhart/objects/class_factory.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"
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
  // The object is held as Ptr<Interface> before it converts to the IObject result, so the answer
  // goes through the interface that was asked for.
  return {Interface::kClassName, [](const Context& context) -> host::Ptr<host::IObject> {
            return host::Ptr<Interface>(make_object<Object>(context));
          }};
}

const std::map<std::string_view, Creator>& creators() {
  // Built on first use; C++ makes that initialisation thread-safe, and the table is const
  // afterwards, so lookups need no lock.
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

std::mutex sessions_mutex;
int sessions_alive = 0;  // guarded by sessions_mutex
thread_local const Context* active_context = nullptr;

}  // namespace

void session_started() {
  std::lock_guard lock(sessions_mutex);
  // Registration happens under the lock, so a session starting while the last one ends cannot
  // interleave with the removal.
  if (sessions_alive++ == 0)
    platform::register_class_factory(std::string(platform::kHostLibrary), create_in_current_context);
}

void session_ended() {
  std::lock_guard lock(sessions_mutex);
  if (--sessions_alive == 0) platform::unregister_class_factory(std::string(platform::kHostLibrary));
}

host::Ptr<host::IObject> create_in_current_context(std::string_view class_name) {
  // A null result covers both no active call on this thread and an unknown class name.
  return active_context ? create_host_object(*active_context, class_name) : nullptr;
}

ActiveContext::ActiveContext(const Context& context) : previous_(active_context) {
  // Only the address is stored, so the context must outlive this object. One that tests false
  // leaves the outer context in force.
  if (context) active_context = &context;
}
// Nested scopes must end in reverse order: with B opened inside A, ending B makes A active again.
ActiveContext::~ActiveContext() { active_context = previous_; }

host::Ptr<host::IObject> create_host_object(const Context& context, std::string_view class_name) {
  auto found = creators().find(class_name);
  return found == creators().end() ? nullptr : found->second(context);
}

}  // namespace qirhart
