// The first exchange of every session with a device: command 0, and no device-specific command to a
// device of another type, whose data this component's definitions would misread and whose commands of
// the same numbers may do something else entirely.
#pragma once

#include <stdexcept>
#include <string>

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
// not answer or its answer carries no identity.
hart::DeviceIdentity read_device_identity(hart::HartChannel& channel, hart::ValueStore& values,
                                          const std::string& language);

// Whether the device is the device type the component describes (the one manufacturer and device type
// its identity variables allow).
bool described_by_component(const hart::DeviceIdentity& identity, hart::Definitions& definitions,
                            const hart::ValueStore& values);

// How a device is named in messages: manufacturer with its name from the component's company table,
// device type or, for HART 7, expanded device type.
std::string identity_text(const hart::DeviceIdentity& identity, hart::Definitions& definitions,
                          const hart::ValueStore& values, const std::string& language);

// read_device_identity, then ForeignDevice, naming both identities, for a device the component does not
// describe.
hart::DeviceIdentity check_device_identity(hart::HartChannel& channel, hart::Definitions& definitions,
                                           hart::ValueStore& values, const std::string& language);

}  // namespace qirhost
