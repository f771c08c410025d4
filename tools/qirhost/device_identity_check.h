// The first exchange of every session with a device: command 0, and no device-specific command to a
// device of another type, whose data this component's definitions would misread and whose commands of
// the same numbers may do something else entirely.
#pragma once

#include <stdexcept>

#include "hart/definitions.h"
#include "hart/device_identity.h"
#include "hart/hart_channel.h"

namespace qirhost {

// A device the component does not describe (exit status 1: the device, not the input, is wrong).
class ForeignDevice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends command 0 and keeps what it answers in `values`. Throws std::runtime_error when the device does
// not answer, and ForeignDevice, naming both identities, when its manufacturer or device type is not the
// one the component's definitions allow.
hart::DeviceIdentity check_device_identity(hart::HartChannel& channel, hart::Definitions& definitions,
                                           hart::ValueStore& values);

}  // namespace qirhost
