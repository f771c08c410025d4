// Conversions between the host's wide texts and the UTF-8 of file names, resources and output.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed sequences become U+FFFD.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace platform
