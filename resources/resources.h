// The resources the component carries: its two icons, its string table, its version information and
// its type library.
// The platform reads them through the resource entry point (platform/component_entry.h).
#pragma once

#include <cstdint>
#include <span>

namespace component::resources {

inline constexpr int kManufacturerIconId = 100;  // 32 by 32
inline constexpr int kDeviceIconId = 101;        // 48 by 48
inline constexpr int kManufacturerStringId = 1000;

// The icon files (.ico bytes).
std::span<const std::uint8_t> manufacturer_icon();
std::span<const std::uint8_t> device_icon();

// The description of the library's classes, as UTF-8 text (resources/type_library.cpp).
std::span<const std::uint8_t> type_library();

}  // namespace component::resources
