// The two status bytes of a reply: the response code (or communication error flags) and the field device
// status.
#pragma once

#include <cstdint>

namespace hart {

// Bit 7 of the first status byte: the byte reports communication errors, not a response code.
inline constexpr std::uint8_t kCommError = 0x80;
inline constexpr std::uint8_t kParityError = 0x40;
inline constexpr std::uint8_t kOverrunError = 0x20;
inline constexpr std::uint8_t kFramingError = 0x10;
inline constexpr std::uint8_t kChecksumError = 0x08;
inline constexpr std::uint8_t kBufferOverflow = 0x02;

// Field device status bits.
inline constexpr std::uint8_t kMalfunction = 0x80;
inline constexpr std::uint8_t kConfigChanged = 0x40;
inline constexpr std::uint8_t kColdStart = 0x20;
inline constexpr std::uint8_t kMoreStatus = 0x10;
inline constexpr std::uint8_t kCurrentFixed = 0x08;
inline constexpr std::uint8_t kCurrentSaturated = 0x04;
inline constexpr std::uint8_t kNonPvOutOfLimits = 0x02;
inline constexpr std::uint8_t kPvOutOfLimits = 0x01;

// Response codes that report an error: the reply then carries the two status bytes only. Warnings (8, 14,
// 24-27, 30, 31, 96-127) and success carry the reply data.
inline bool is_error_code(int rc) {
  return (rc >= 1 && rc <= 7) || (rc >= 9 && rc <= 13) || rc == 15 || (rc >= 16 && rc <= 23) || rc == 28 || rc == 29 ||
         (rc >= 32 && rc <= 95);
}

}  // namespace hart
