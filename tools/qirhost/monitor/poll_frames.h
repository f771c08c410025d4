// The frames of one poll and what their replies carry: command 0 at the polling address (short frame), then
// commands 48 and 3 at the unique address command 0's reply gives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hart/frame.h"
#include "tools/qirhost/engine/plant/device_watch.h"

namespace qirhost::monitor {

hart::Frame identity_request(int polling_address);
// The unique address in a command 0 reply (manufacturer or expanded type bytes and device id, as the
// channel learns it); nothing for a reply too short or with an error code.
std::optional<hart::Address> unique_address(const hart::Frame& identity_reply);
hart::Frame request(const hart::Address& address, std::uint8_t command);

// Whether the reply's response code is an error rather than success or a warning.
bool refused(const hart::Frame& reply);

// Command 48's xmtr_specific_status_0 to _3; nothing for a reply shorter than those.
std::optional<std::array<std::uint8_t, 4>> specific_status(const hart::Frame& reply);
// Command 3's loop current and the variables the reply carries; nothing for a reply without the current.
std::optional<plant::DynamicValues> dynamic_values(const hart::Frame& reply);

}  // namespace qirhost::monitor
