#include "entry/kernel_information.h"

#include "platform/platform.h"
#include "platform/text.h"
#include "resources/resources.h"

namespace component {
namespace {

// The device has no help file of its own.
constexpr std::wstring_view kHelpFileName = L"";

// Any address in the library's own code: the platform tells from it which file was loaded.
const void* own_code() { return reinterpret_cast<const void*>(&own_code); }

}  // namespace

host::WText KernelInformation::ServerName() { return L"QIRKAL_H7E520101.dll"; }
host::WText KernelInformation::DeviceDescription() { return L"Flow (Magmeter - Rack Version)"; }
host::WText KernelInformation::DeviceName() { return L"Taveno / 71 / V2.04.00"; }
// The leading blank belongs to the version text.
host::WText KernelInformation::GetLocalVersion() { return L" 1.4.188.39"; }
host::WText KernelInformation::ManufacturerName() { return L"Varden+Holm"; }

// A new picture each time: the host owns what it receives.
host::Ptr<host::IPicture> KernelInformation::DeviceIcon() {
  return platform::load_picture(own_code(), resources::kDeviceIconId);
}
host::Ptr<host::IPicture> KernelInformation::ManufacturerIcon() {
  return platform::load_picture(own_code(), resources::kManufacturerIconId);
}

host::WText KernelInformation::ServerPath() {
  return platform::wide_from_utf8(platform::folder_of_address(own_code()).string());
}

host::WText KernelInformation::ExternalHelpFile() {
  if (kHelpFileName.empty()) return {};
  return ServerPath() + L"\\" + host::WText(kHelpFileName);
}

// The menus that serve the host's standard functions; "" for none. Menu 6 is the host's own.
host::WText KernelInformation::StdMenuEntry(std::int32_t menu_id) {
  switch (menu_id) {
    case 1: return L"UPLOAD_MENU_DTM";
    case 2: return L"menu_Print_Offline";
    case 3: return L"menu_Print_Online";
    case 4:
    case 5: return L"menuObserveTrend";
    case 6: return L"__QIR__status_display";
    case 11: return L"menu_Simulation";
    case 12: return L"__QIR__connection_menu";
    default: return {};
  }
}

// The device has no extended menu entries.
host::WText KernelInformation::ExtMenuEntry(std::int32_t) { return {}; }
void KernelInformation::GetExtMenuDescription(std::int32_t, std::int32_t&, host::WText&, host::WText&) {}

}  // namespace component
