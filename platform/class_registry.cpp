// Class creation by (library, class name) over the factories that libraries register.
#include <map>

#include "platform/platform.h"

namespace platform {
namespace {

std::map<std::string, ClassFactory, std::less<>>& factories() {
  static std::map<std::string, ClassFactory, std::less<>> registered;
  return registered;
}

}  // namespace

void register_class_factory(std::string library, ClassFactory factory) {
  factories()[std::move(library)] = std::move(factory);
}

void unregister_class_factory(const std::string& library) { factories().erase(library); }

host::Ptr<host::IObject> create_instance(std::string_view library, std::string_view class_name) {
  auto found = factories().find(library);
  if (found == factories().end()) {
    throw PlatformError("no library registered under the name " + std::string(library));
  }
  return found->second(class_name);
}

}  // namespace platform
