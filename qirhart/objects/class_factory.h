// The host's creatable classes by class name, as the platform creates them for the component.
#pragma once

#include <string_view>

#include "qirhart/objects/host_object.h"

namespace qirhart {

// A new instance of the creatable class `class_name`; an empty Ptr for a name the host does not know.
host::Ptr<host::IObject> create_host_object(const Context& context, std::string_view class_name);

// Several sessions may live in one process, on several threads at once (a host and the simulated device
// it talks to; the workbench's requests, its method run and its trend), but the platform has one factory
// for the host's library. The factory creates each object in the session whose call into the component is
// in progress on this thread (an ActiveContext), and nothing outside such a call: there is no session an
// object made there could rightly belong to, and guessing one would hand it to another thread's session.
host::Ptr<host::IObject> create_in_current_context(std::string_view class_name);
// The factory is registered with the platform while at least one session lives: the first session's
// start registers it, the last one's end takes it away.
void session_started();
void session_ended();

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
