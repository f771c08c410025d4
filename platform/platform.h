// The platform's component services: libraries loaded by name from a folder, classes created by
// (library, class name), the folder a library was loaded from, and pictures from icon resources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"

#pragma GCC visibility push(default)

namespace platform {

// The host object library registers itself under this library name.
inline constexpr std::string_view kHostLibrary = "QIRHartComps";

using ClassFactory = std::function<host::Ptr<host::IObject>(std::string_view class_name)>;

// Makes `library`'s classes creatable through create_instance. A later registration replaces an earlier.
void register_class_factory(std::string library, ClassFactory factory);
void unregister_class_factory(const std::string& library);

// Loads the component library `<folder>/<name>.so` and registers its classes under `name`. Throws
// PlatformError naming the file when it is missing or has no class entry point.
void load_library(const std::filesystem::path& folder, const std::string& name);

// Creates an instance of `class_name` from `library`; an empty Ptr when the library does not know it.
// Throws PlatformError when no such library is registered.
host::Ptr<host::IObject> create_instance(std::string_view library, std::string_view class_name);

// The folder, without a trailing separator, of the loaded file that contains `address`.
std::filesystem::path folder_of_address(const void* address);

// Loads the icon group `id` carried by the file that contains `address_in_library`. Throws PlatformError
// naming the file when it carries no such icon or the icon cannot be read.
host::Ptr<host::IPicture> load_picture(const void* address_in_library, int id);

// An address inside the library loaded under `library` (for the folder and resource queries); nullptr
// when no library of that name has been loaded.
const void* library_address(std::string_view library);

// The bytes of resource (type, id) (platform/component_entry.h) carried by the file that contains
// `address_in_library`; nullopt when it carries none. Throws PlatformError naming the file when it
// exports no resources at all.
std::optional<std::vector<std::uint8_t>> load_resource(const void* address_in_library, int type, int id);

// String `id` of the string table; nullopt when there is none.
std::optional<std::wstring> load_string(const void* address_in_library, int id);

// The version information as key/value pairs (empty when the file carries none).
std::map<std::string, std::string> load_version_info(const void* address_in_library);

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform

#pragma GCC visibility pop
