// The byte encodings of HART data: big-endian integers, IEEE 754 single floats, packed ASCII and dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hart {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A value that cannot be put into (or read from) its bytes; the message says which and why.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unsigned big-endian integer of `size` bytes (1 to 4).
void put_unsigned(Bytes& out, std::uint32_t value, std::size_t size);
std::uint32_t get_unsigned(ByteView bytes);

// Two's complement big-endian integer of `size` bytes (1 to 4).
void put_signed(Bytes& out, std::int32_t value, std::size_t size);
std::int32_t get_signed(ByteView bytes);

// IEEE 754 single precision, sign and exponent byte first.
void put_float(Bytes& out, float value);
float get_float(ByteView bytes);

// Packed ASCII: 6 bits per character, 4 characters in 3 bytes. `chars` is the field length in characters;
// shorter text is padded with spaces, lower-case letters are sent as capitals. Throws EncodingError for
// longer text or a character outside the 64-character set (space to underscore).
std::size_t packed_size(std::size_t chars);
void put_packed_ascii(Bytes& out, std::string_view text, std::size_t chars);
// The characters of a packed field, trailing spaces removed.
std::string get_packed_ascii(ByteView bytes, std::size_t chars);

// A calendar date as it travels: day, month, year - 1900.
struct Date {
  int year = 1900;
  int month = 1;
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};
// The host holds dates as text "YYYY-MM-DD"; throws EncodingError for anything else or a date HART
// cannot carry (years 1900 to 2155).
Date parse_date(std::string_view text);
std::string format_date(const Date& date);
void put_date(Bytes& out, const Date& date);
Date get_date(ByteView bytes);

// A byte as messages show it: "0x1F".
std::string hex(std::uint8_t byte);

}  // namespace hart
