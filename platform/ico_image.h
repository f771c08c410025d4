// Reading an .ico image file (the form in which libraries carry their icons) into a picture.
#pragma once

#include <cstdint>
#include <span>

#include "host/component.h"

namespace platform {

// Decodes the first image of an icon file: uncompressed 24- or 32-bit colour. Throws PlatformError
// saying what is wrong with the bytes.
host::Ptr<host::IPicture> decode_ico(std::span<const std::uint8_t> bytes);

}  // namespace platform
