// Class creation by (library, class name) over the factories that libraries register.
#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/platform.h"

namespace platform {
namespace {

// Sessions on several threads (a host and the simulated device it talks to) create objects at once.
std::shared_mutex factories_mutex;

std::map<std::string, ClassFactory, std::less<>>& factories() {
  static std::map<std::string, ClassFactory, std::less<>> registered;
  return registered;
}

}  // namespace

void register_class_factory(std::string library, ClassFactory factory) {
  std::unique_lock lock(factories_mutex);
  factories()[std::move(library)] = std::move(factory);
}

void unregister_class_factory(const std::string& library) {
  std::unique_lock lock(factories_mutex);
  factories().erase(library);
}

host::Ptr<host::IObject> create_instance(std::string_view library, std::string_view class_name) {
  ClassFactory factory;
  {
    std::shared_lock lock(factories_mutex);
    auto found = factories().find(library);
    if (found == factories().end()) {
      throw PlatformError("no library registered under the name " + std::string(library));
    }
    factory = found->second;
  }
  // Called unlocked: creating an object may create others, and may register a factory.
  return factory(class_name);
}

}  // namespace platform
