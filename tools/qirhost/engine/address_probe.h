// Who answers at one polling address of a line, as a scan asks: command 0 once (a device that is there
// answers at once; retrying every silent address would only make a scan slow), then the tag of the device
// found from command 13. Works with any HART device.
#pragma once

#include <optional>
#include <string>

#include "hart/device_identity.h"
#include "tools/qirhost/engine/device_session.h"

namespace qirhost {

struct AddressAnswer {
  hart::DeviceIdentity identity;
  bool described = false;          // the device type this component describes
  bool tag_answered = false;       // the device answered command 13
  std::optional<std::string> tag;  // command 13's tag, when it is a text
  std::string identity_text;       // as messages name the device (identity_text of device_identity_check.h)
};

// Nothing when no device answers at `address` of `device`'s link (`why`, when given, then says why). Each
// device's answers are kept apart from the session's values.
std::optional<AddressAnswer> probe_address(DeviceSession& device, int address, const std::string& language,
                                           std::string* why = nullptr);

}  // namespace qirhost
