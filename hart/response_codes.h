// The generic meaning of a reply's response code (first status byte, bit 7 clear) where a command does
// not give its own: what any HART device means by it.
#pragma once

#include <string_view>

namespace hart {

// "Busy" for 32, "Command not implemented" for 64; empty for 8 to 15 (each command's own) and for codes
// with no generic meaning.
std::string_view generic_response_meaning(int code);

}  // namespace hart
