// Loading component libraries by name from a folder and making their classes creatable.
#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/component_entry.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct LoadedLibrary {
  std::filesystem::path file;
  ClassEntry entry = nullptr;
};

// Libraries stay loaded for the life of the process: objects they created (and their code) may be held
// by anyone, so there is no safe moment to unload them.
std::mutex loaded_mutex;  // sessions on several threads load the same library
std::map<std::string, LoadedLibrary, std::less<>>& loaded_libraries() {
  static std::map<std::string, LoadedLibrary, std::less<>> loaded;
  return loaded;
}

std::string last_dl_error() {
  const char* message = dlerror();
  return message ? message : "unknown error";
}

}  // namespace

void load_library(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = folder / (name + ".so");
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    throw PlatformError("component library not found: " + file.string());
  }
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    throw PlatformError("cannot load component library " + file.string() + ": " + last_dl_error());
  }
  auto entry = reinterpret_cast<ClassEntry>(dlsym(handle, kClassEntryName));
  if (!entry) {
    dlclose(handle);
    throw PlatformError("not a component library (no entry point " + std::string(kClassEntryName) +
                        "): " + file.string());
  }
  {
    std::lock_guard lock(loaded_mutex);
    loaded_libraries()[name] = LoadedLibrary{file, entry};
  }
  register_class_factory(name, [entry](std::string_view class_name) {
    host::Ptr<host::IObject> object;
    entry(std::string(class_name).c_str(), &object);
    return object;
  });
}

const void* library_address(std::string_view library) {
  std::lock_guard lock(loaded_mutex);
  auto found = loaded_libraries().find(library);
  return found == loaded_libraries().end() ? nullptr : reinterpret_cast<const void*>(found->second.entry);
}

}  // namespace platform
