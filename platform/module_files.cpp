// What the platform knows about a loaded file from an address inside it: its folder and its resources.
#include <dlfcn.h>

#include "platform/component_entry.h"
#include "platform/ico_image.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace platform {
namespace {

struct LoadedFile {
  std::filesystem::path path;  // as the loader knows it
  // Load address of the file; resource_entry_of compares it to tell this file's symbols from those
  // of its dependencies.
  const void* base = nullptr;
};

LoadedFile file_of_address(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) {
    throw PlatformError("the address lies in no loaded file");
  }
  // The main program may be reported without a usable name.
  std::filesystem::path path = (info.dli_fname && *info.dli_fname) ? info.dli_fname : "/proc/self/exe";
  return LoadedFile{path, info.dli_fbase};
}

// Answers nullptr both when the file cannot be found among the loaded ones and when it exports no
// resource entry of its own.
ResourceEntry resource_entry_of(const LoadedFile& file) {
  // RTLD_NOLOAD yields a handle only for a file that is already loaded, so a query never loads
  // anything.
  void* handle = dlopen(file.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto entry = reinterpret_cast<ResourceEntry>(dlsym(handle, kResourceEntryName));
  dlclose(handle);  // only balances the lookup: the file was loaded before and stays loaded
  // A lookup through a handle also searches the file's dependencies; only the file's own entry counts.
  Dl_info owner{};
  // Without this test, a library lacking the entry but linked against one that has it would hand
  // out the other's resources.
  if (entry && (dladdr(reinterpret_cast<const void*>(entry), &owner) == 0 || owner.dli_fbase != file.base)) {
    return nullptr;
  }
  return entry;
}

}  // namespace

std::filesystem::path folder_of_address(const void* address) {
  const LoadedFile file = file_of_address(address);
  std::error_code error;
  // Resolves symbolic links, so the answer is the folder of the real file. If that fails, the path
  // is only made absolute and tidied as text.
  std::filesystem::path real = std::filesystem::canonical(file.path, error);
  if (error) real = std::filesystem::absolute(file.path).lexically_normal();
  return real.parent_path();
}

// Distinguishes two failures: a file without a resource entry throws, a single missing resource
// gives nullopt. The result is a copy, independent of the library's own bytes.
std::optional<std::vector<std::uint8_t>> load_resource(const void* address_in_library, int type, int id) {
  const LoadedFile file = file_of_address(address_in_library);
  ResourceEntry entry = resource_entry_of(file);
  if (!entry) {
    throw PlatformError("no resources (no entry point " + std::string(kResourceEntryName) + "): " + file.path.string());
  }
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!entry(type, id, &data, &size)) return std::nullopt;
  return std::vector<std::uint8_t>(data, data + size);
}

// An empty string resource gives an empty text, not nullopt.
std::optional<std::wstring> load_string(const void* address_in_library, int id) {
  auto bytes = load_resource(address_in_library, kStringResource, id);
  if (!bytes) return std::nullopt;
  return wide_from_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Splits each line at its first '=': "a=b=c" gives key "a" and value "b=c". A line without '='
// becomes a key with an empty value, and a repeated key keeps the last value.
std::map<std::string, std::string> load_version_info(const void* address_in_library) {
  std::map<std::string, std::string> entries;
  auto bytes = load_resource(address_in_library, kVersionResource, kVersionInfoId);
  if (!bytes) return entries;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    auto equals = line.find('=');
    if (!line.empty()) {
      entries[std::string(line.substr(0, equals))] =
          equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
    }
    // The last line needs its own case: npos + 1 is 0, which would start the text over and loop
    // forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return entries;
}

host::Ptr<host::IPicture> load_picture(const void* address_in_library, int id) {
  auto bytes = load_resource(address_in_library, kIconGroupResource, id);
  const std::string file = file_of_address(address_in_library).path.string();
  if (!bytes) throw PlatformError("no icon " + std::to_string(id) + " in " + file);
  try {
    return decode_ico(*bytes);
  } catch (const PlatformError& error) {
    // decode_ico knows only the bytes, so the icon id and file name are added here.
    throw PlatformError("icon " + std::to_string(id) + " in " + file + ": " + error.what());
  }
}

}  // namespace platform
