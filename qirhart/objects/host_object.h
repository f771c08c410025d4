// The base of every host object: a creation number, the interface it is known by, and the session's
// shared context (recorder, current values). Host code reads object state through the concrete classes,
// never through the interfaces, so its reads are not mistaken for the component's calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "hart/value_store.h"
#include "host/all.h"
#include "qirhart/recorder.h"

namespace qirhart {

// What every host object of one session shares.
struct HostContext {
  Recorder recorder;
  hart::ValueStore values;
  int objects_created = 0;
  // Values the component asked for that `values` did not hold, since the host last cleared this: what a
  // host reads from the device before it trusts the attributes and validity the component computed.
  std::set<host::WText> asked_missing;
  // Set by a host that reads values as they are first needed (a method run): called with a value the
  // component or a method asks for that `values` does not hold, before the answer is taken from `values`.
  std::function<void(const host::WText&)> read_missing;
};
using Context = std::shared_ptr<HostContext>;

class HostObject : public std::enable_shared_from_this<HostObject> {
 public:
  HostObject(Context context, const char* interface_name)
      : context_(std::move(context)), interface_name_(interface_name), id_(++context_->objects_created) {}
  virtual ~HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  int id() const { return id_; }
  const char* interface_name() const { return interface_name_; }
  const Context& context() const { return context_; }

 protected:
  template <class... Args>
  void record(std::string_view operation, const Args&... args) const {
    context_->recorder.call(interface_name_, operation, args...);
  }

 private:
  Context context_;
  const char* interface_name_;
  int id_;
};

// Creates a host object the way the class factory does (numbered now, in creation order).
template <class T, class... Args>
std::shared_ptr<T> make_object(const Context& context, Args&&... args) {
  return std::make_shared<T>(context, std::forward<Args>(args)...);
}

// Ordered lists take (element, before, after): before = 1 inserts in front, anything else appends.
template <class T>
void add_ordered(std::vector<T>& list, T element, std::int32_t before) {
  if (before == 1) {
    list.insert(list.begin(), std::move(element));
  } else {
    list.push_back(std::move(element));
  }
}

// The concrete host object behind an interface pointer, or nullptr for a foreign or empty one.
template <class Concrete, class Interface>
Concrete* concrete(const host::Ptr<Interface>& object) {
  return dynamic_cast<Concrete*>(object.get());
}

}  // namespace qirhart
