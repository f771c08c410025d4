// The long tag of a HART 7 device (command 20): 32 characters of ISO Latin-1. The host reads it from any
// HART 7 device, whichever description it has loaded, so the frame is built and read here by hand.
#pragma once

#include <optional>
#include <string>

#include "hart/frame.h"
#include "hart/link.h"

namespace hart {

struct LongTag {
  std::optional<std::string> text;  // UTF-8, trailing NULs and blanks dropped; nothing when not read
  std::string why;                  // why it was not read
};

// The long tag in the data bytes of a command 20 reply (after the two status bytes).
std::optional<std::string> long_tag_text(ByteView data);

// Sends command 20 to `address` (the device's unique address), up to `tries` times while no usable reply
// comes.
LongTag read_long_tag(Link& link, const Address& address, int tries = 2);

}  // namespace hart
