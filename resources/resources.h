// The resources the component carries: its two icons, its string table and its version information.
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

}  // namespace component::resources
