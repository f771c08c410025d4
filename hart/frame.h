// Token-passing frames: preambles, delimiter, short or long address, expansion bytes, command, byte count,
// the counted bytes (status bytes first in replies) and the check byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "hart/encoding.h"

namespace hart {

enum class FrameType : std::uint8_t { Burst = 1, Request = 2, Reply = 6 };

// A polling (1 byte) or unique (5 bytes) address; bit 7 of the first byte is the master bit, bit 6 the
// burst bit.
class Address {
 public:
  Address() = default;
  static Address polling(std::uint8_t polling_address, bool primary_master = true);
  static Address unique(std::uint8_t manufacturer, std::uint8_t device_type, std::uint32_t device_id,
                        bool primary_master = true);
  static Address from_bytes(ByteView bytes);  // 1 or 5 bytes

  bool is_long() const { return size_ == 5; }
  ByteView bytes() const { return {bytes_.data(), size_}; }
  bool primary_master() const { return (bytes_[0] & 0x80) != 0; }
  bool burst() const { return (bytes_[0] & 0x40) != 0; }
  std::uint8_t polling_address() const { return bytes_[0] & 0x3F; }
  // The 38 address bits of a unique address are all zero: the broadcast address.
  bool is_broadcast() const;
  // The same device, whatever the master and burst bits say.
  bool same_device(const Address& other) const;
  Address with_master(bool primary) const;
  Address with_burst(bool bursting) const;

  friend bool operator==(const Address&, const Address&) = default;

 private:
  std::array<std::uint8_t, 5> bytes_{0x80, 0, 0, 0, 0};
  std::size_t size_ = 1;
};

inline constexpr std::size_t kMaxCounted = 255;
// Delimiter, 5 address bytes, 3 expansion bytes, command, byte count, 255 counted bytes, check byte.
inline constexpr std::size_t kMaxFrame = 1 + 5 + 3 + 1 + 1 + kMaxCounted + 1;

struct Frame {
  FrameType type = FrameType::Request;
  Address address;
  Bytes expansion;  // 0 to 3 bytes; HART 5 sends none
  std::uint8_t command = 0;
  Bytes counted;  // the bytes the byte count counts: in replies and bursts, the two status bytes first

  bool has_status() const { return type != FrameType::Request; }
  std::uint8_t response_code() const { return counted.size() > 0 ? counted[0] : 0; }
  std::uint8_t device_status() const { return counted.size() > 1 ? counted[1] : 0; }
  // Data bytes: after the status bytes in replies, all counted bytes in requests.
  ByteView data() const;
};

// XOR of every byte given (delimiter through last data byte).
std::uint8_t check_byte(ByteView bytes);

// The frame's bytes, preceded by `preambles` 0xFF. Throws EncodingError for more than 255 counted bytes
// or more than 3 expansion bytes.
Bytes encode_frame(const Frame& frame, std::size_t preambles = 0);

enum class FrameFault { Delimiter, ByteCount, CheckByte, Truncated, Trailing };

struct FrameError {
  FrameFault fault;
  std::string reason;
  // The frame's type, address and command where they could be read (counted bytes empty): a device uses
  // them to answer a damaged request with a communication error.
  std::optional<Frame> header;
};

using FrameResult = std::variant<Frame, FrameError>;

// One frame that fills `bytes` exactly, as a HART-IP message carries it (leading 0xFF are tolerated).
FrameResult parse_frame(ByteView bytes);

// Frames from a byte stream (a serial line): synchronises on at least `min_preambles` 0xFF, takes the
// first other byte as the delimiter, and after a damaged frame starts looking again right after its
// delimiter. Bytes that belong to no frame are dropped and counted.
class FrameDecoder {
 public:
  explicit FrameDecoder(std::size_t min_preambles = 2) : min_preambles_(min_preambles) {}
  void feed(ByteView bytes);
  // The next frame or fault, or nothing until more bytes arrive.
  std::optional<FrameResult> next();
  std::size_t dropped() const { return dropped_; }
  std::size_t buffered() const { return buffer_.size() - start_; }
  void reset();

 private:
  void consume(std::size_t count, bool noise);
  std::size_t min_preambles_;
  Bytes buffer_;
  std::size_t start_ = 0;
  std::size_t dropped_ = 0;
};

const char* to_string(FrameFault fault);

}  // namespace hart
