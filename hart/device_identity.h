// Whose device answers: the identity in a command 0 reply, read from the bytes themselves so that it
// holds for any HART device, whatever the revision and whichever description the host has loaded.
#pragma once

#include <cstdint>
#include <optional>

#include "hart/encoding.h"

namespace hart {

struct DeviceIdentity {
  int universal_revision = 0;
  // HART 5 and 6: bytes 1 and 2. HART 7 carries a 16-bit expanded device type there instead and the
  // manufacturer in bytes 17-18; a HART 7 reply too short for them leaves the manufacturer unknown.
  std::optional<int> manufacturer_id;
  std::optional<int> device_type;
  std::optional<int> expanded_device_type;
  int device_revision = 0;
  int software_revision = 0;
  std::uint32_t device_id = 0;

  bool is_hart7() const { return universal_revision >= 7; }
  // Whether this is the device type (manufacturer, device type) a description was made for. A HART 7
  // device matches through its expanded device type, which for a device type registered before HART 7 is
  // the manufacturer in the high byte and the device type in the low byte.
  bool is(int manufacturer, int type) const;
};

// The identity in the data bytes of a command 0 (or 11) reply after the two status bytes; nothing when
// the reply is too short or does not start with the expansion marker 254.
std::optional<DeviceIdentity> read_identity(ByteView data);

}  // namespace hart
