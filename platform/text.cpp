/*
 * Converts between UTF-8 and wide text, one code point per wchar_t. Both directions build a new
 * string in a single pass, keep no state between calls and put U+FFFD where they meet input they
 * reject.
 */
#include "platform/text.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::wstring wide_from_utf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or a
    // byte from 0xF8 up.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      wide.push_back(kReplacement);
      ++i;
      continue;
    }
    // Keeps the lead's payload bits: for 0xC3 0xA9 the mask is 0x1F, leaving 3, and the loop makes
    // (3 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = valid && is_continuation(next);
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      wide.push_back(kReplacement);
      // Skips only the lead byte, so in 0xC3 'A' the 'A' still comes through.
      ++i;
      continue;
    }
    wide.push_back(static_cast<wchar_t>(code));
    i += length;
  }
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (wchar_t wide : text) {
    auto code = static_cast<char32_t>(wide);
    // A negative wchar_t becomes a huge unsigned value and is caught here too.
    if (code > 0x10FFFF) code = kReplacement;
    if (code < 0x80) {
      utf8.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (code >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace platform
