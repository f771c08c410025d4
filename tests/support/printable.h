// Whether a message is safe on a terminal: what the host was sent is never echoed raw.
#pragma once

#include <algorithm>
#include <string>

namespace qirtest {

// No byte is a control character or beyond ASCII.
inline bool printable_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace qirtest
