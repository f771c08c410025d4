/*
 * Reads the identity out of a command 0 reply by fixed byte positions and compares it with a known
 * device type. The universal revision decides in both steps which fields count.
 */
#include "hart/device_identity.h"

namespace hart {

bool DeviceIdentity::is(int manufacturer, int type) const {
  if (is_hart7()) {
    const int expected = ((manufacturer & 0xFF) << 8) | (type & 0xFF);
    // Manufacturer 0x12 and type 0x34 expect 0x1234. A manufacturer the reply did not give counts
    // as a match.
    return expanded_device_type == expected && manufacturer_id.value_or(manufacturer) == manufacturer;
  }
  return manufacturer_id == manufacturer && device_type == type;
}

std::optional<DeviceIdentity> read_identity(ByteView data) {
  constexpr std::size_t kIdentitySize = 12;
  // Twelve bytes reach just to the end of the device id in bytes 9-11.
  if (data.size() < kIdentitySize || data[0] != 254) return std::nullopt;
  DeviceIdentity identity;
  identity.universal_revision = data[4];
  identity.device_revision = data[5];
  identity.software_revision = data[6];
  identity.device_id = get_unsigned(data.subspan(9, 3));
  if (identity.is_hart7()) {
    identity.expanded_device_type = static_cast<int>(get_unsigned(data.subspan(1, 2)));
    if (data.size() >= 19) identity.manufacturer_id = static_cast<int>(get_unsigned(data.subspan(17, 2)));
  } else {
    identity.manufacturer_id = data[1];
    identity.device_type = data[2];
  }
  return identity;
}

}  // namespace hart
