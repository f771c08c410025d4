// The resource entry point: the platform asks it for a resource by (type, id).
#include <string_view>

#include "platform/component_entry.h"
#include "resources/resources.h"

namespace component::resources {
namespace {

constexpr std::string_view kManufacturerString = "VARDEN+HOLM";

// OLESelfRegister carries no value: its presence says that the library registers its classes itself.
constexpr std::string_view kVersionInfo =
    "FileVersion=1.04.0188\n"
    "ProductVersion=1.4.188.39\n"
    "ProductName=Taveno / 71 / V2.04.00\n"
    "CompanyName=Varden+Holm\n"
    "InternalName=QIRKAL_H7E520101\n"
    "OriginalFilename=QIRKAL_H7E520101.dll\n"
    "OLESelfRegister=\n";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> find(int type, int id) {
  switch (type) {
    case platform::kIconGroupResource:
      if (id == kManufacturerIconId) return manufacturer_icon();
      if (id == kDeviceIconId) return device_icon();
      break;
    case platform::kStringResource:
      if (id == kManufacturerStringId) return bytes_of(kManufacturerString);
      break;
    case platform::kVersionResource:
      if (id == platform::kVersionInfoId) return bytes_of(kVersionInfo);
      break;
    case platform::kTypeLibraryResource:
      if (id == platform::kTypeLibraryId) return type_library();
      break;
  }
  return {};
}

}  // namespace
}  // namespace component::resources

int qir_component_resource(int type, int id, const unsigned char** data, std::size_t* size) {
  const auto found = component::resources::find(type, id);
  if (found.empty()) return 0;
  *data = found.data();
  *size = found.size();
  return 1;
}
