// The host's creatable classes by class name, as the platform creates them for the component.
#pragma once

#include <string_view>

#include "qirhart/objects/host_object.h"

namespace qirhart {

// A new instance of the creatable class `class_name`; an empty Ptr for a name the host does not know.
host::Ptr<host::IObject> create_host_object(const Context& context, std::string_view class_name);

// Several sessions may live in one process (a host and a simulated device each hold one), but the
// platform has one factory for the host's library. The factory creates each object in the session whose
// call into the component is running on this thread; outside such a call, in the session that started
// last among those still alive.
void add_live_context(const Context& context);
void remove_live_context(const HostContext* context);
bool any_live_context();
host::Ptr<host::IObject> create_in_current_context(std::string_view class_name);

// While alive, objects the component creates on this thread belong to `context`.
class ActiveContext {
 public:
  explicit ActiveContext(const Context& context);
  ~ActiveContext();
  ActiveContext(const ActiveContext&) = delete;
  ActiveContext& operator=(const ActiveContext&) = delete;

 private:
  const Context* previous_;
};

}  // namespace qirhart
