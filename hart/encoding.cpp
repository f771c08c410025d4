/*
 * Puts single values into big-endian wire bytes and reads them back: integers of one to four
 * bytes, floats, packed 6-bit text and dates. Signed integers and floats go through the unsigned
 * pair, which holds the byte order and the size check. The put functions append to the caller's
 * buffer, while the get functions want a view of exactly the value's length.
 */
#include "hart/encoding.h"

#include <bit>
#include <cctype>
#include <cstdio>

namespace hart {

namespace {

void check_size(std::size_t size) {
  if (size < 1 || size > 4) throw EncodingError("integer size " + std::to_string(size) + " is not 1 to 4 bytes");
}

}  // namespace

std::string hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Bytes above the given size are dropped unchecked, so the caller must have tested the range, as
// encode_value does.
void put_unsigned(Bytes& out, std::uint32_t value, std::size_t size) {
  check_size(size);
  for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_unsigned(ByteView bytes) {
  check_size(bytes.size());
  std::uint32_t value = 0;
  for (auto b : bytes) value = (value << 8) | b;
  return value;
}

void put_signed(Bytes& out, std::int32_t value, std::size_t size) {
  put_unsigned(out, static_cast<std::uint32_t>(value), size);
}

std::int32_t get_signed(ByteView bytes) {
  std::uint32_t raw = get_unsigned(bytes);
  unsigned bits = static_cast<unsigned>(8 * bytes.size());
  // One byte 0xFE becomes 0xFFFFFFFE, which is -2. At four bytes the sign is already in place, and
  // shifting by 32 would be undefined.
  if (bits < 32 && (raw & (1u << (bits - 1)))) raw |= ~((1u << bits) - 1);  // sign-extend
  return static_cast<std::int32_t>(raw);
}

void put_float(Bytes& out, float value) { put_unsigned(out, std::bit_cast<std::uint32_t>(value), 4); }

float get_float(ByteView bytes) {
  if (bytes.size() != 4) throw EncodingError("a float needs 4 bytes, got " + std::to_string(bytes.size()));
  return std::bit_cast<float>(get_unsigned(bytes));
}

// Six bits a character, rounded up to whole bytes: 5 characters are 30 bits and take 4 bytes.
std::size_t packed_size(std::size_t chars) { return (chars * 6 + 7) / 8; }

void put_packed_ascii(Bytes& out, std::string_view text, std::size_t chars) {
  if (text.size() > chars) {
    throw EncodingError("text of " + std::to_string(text.size()) + " characters is longer than the field's " +
                        std::to_string(chars));
  }
  // Concatenate 6-bit codes, most significant first, and flush whole bytes.
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < chars; ++i) {
    unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    c = static_cast<unsigned char>(std::toupper(c));
    // Checked after raising to upper case, so "a" travels as "A" and will not read back as typed.
    if (c < 0x20 || c > 0x5F) {
      char shown[8];
      std::snprintf(shown, sizeof shown, c >= 0x20 && c < 0x7F ? "'%c'" : "0x%02X", c);
      throw EncodingError(std::string("character ") + shown + " cannot travel in packed ASCII");
    }
    // At most 12 bits are pending here. Older ones may fall off the top of acc, but they have been
    // written by then.
    acc = (acc << 6) | (c & 0x3Fu);
    bits += 6;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  // The last bits move to the top of their byte and zeros fill the rest, where get_packed_ascii
  // leaves them unread.
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
}

std::string get_packed_ascii(ByteView bytes, std::size_t chars) {
  if (bytes.size() != packed_size(chars)) {
    throw EncodingError("packed text of " + std::to_string(chars) + " characters needs " +
                        std::to_string(packed_size(chars)) + " bytes, got " + std::to_string(bytes.size()));
  }
  std::string text;
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t next = 0;
  while (text.size() < chars) {
    if (bits < 6) {
      acc = (acc << 8) | bytes[next++];
      bits += 8;
    }
    bits -= 6;
    // Code 0x01 becomes 0x41, "A", and code 0x30 stays 0x30, "0".
    unsigned code = (acc >> bits) & 0x3Fu;
    // Bit 6 of the character is the complement of bit 5 of the code.
    text.push_back(static_cast<char>(code | ((code & 0x20u) ? 0u : 0x40u)));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Date parse_date(std::string_view text) {
  Date d;
  char tail = 0;
  std::string s(text);
  // The %c catches anything after the day by raising the count to 4. The length of 10 refuses
  // short forms such as 2024-1-5, which sscanf alone would take.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3 || s.size() != 10) {
    throw EncodingError("date \"" + s + "\" is not of the form YYYY-MM-DD");
  }
  if (d.year < 1900 || d.year > 2155 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) {
    throw EncodingError("date \"" + s + "\" cannot travel (day 1-31, month 1-12, year 1900-2155)");
  }
  return d;
}

std::string format_date(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The year travels as one byte counted from 1900, so 2155 gives 255. Nothing is checked here: the
// date has to be within the limits parse_date sets.
void put_date(Bytes& out, const Date& date) {
  out.push_back(static_cast<std::uint8_t>(date.day));
  out.push_back(static_cast<std::uint8_t>(date.month));
  out.push_back(static_cast<std::uint8_t>(date.year - 1900));
}

Date get_date(ByteView bytes) {
  if (bytes.size() != 3) throw EncodingError("a date needs 3 bytes, got " + std::to_string(bytes.size()));
  return Date{1900 + bytes[2], bytes[1], bytes[0]};
}

}  // namespace hart
