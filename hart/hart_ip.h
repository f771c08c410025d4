// HART-IP version 1 messages: the 8-byte header (version, message type, message id, status, sequence
// number, total length), the session initiate body, and a decoder that cuts a TCP stream into messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "hart/encoding.h"
#include "hart/frame.h"

namespace hart::ip {

inline constexpr std::uint16_t kPort = 5094;
inline constexpr std::size_t kHeaderSize = 8;
// The largest message accepted: a header and the largest frame, with up to 20 preambles tolerated.
inline constexpr std::size_t kMaxMessage = kHeaderSize + 20 + kMaxFrame;

enum MessageType : std::uint8_t { kRequest = 0, kResponse = 1, kPublish = 2, kError = 3, kNak = 15 };
enum MessageId : std::uint8_t { kSessionInitiate = 0, kSessionClose = 1, kKeepAlive = 2, kTokenPassing = 3 };

// Header status codes of responses.
enum Status : std::uint8_t {
  kSuccess = 0,
  kInvalidSelection = 2,
  kTooFewBytes = 5,
  kTimerAdjusted = 8,
  kVersionNotSupported = 14,
  kSessionsInUse = 15,
  kAccessRestricted = 16,
};

struct Header {
  std::uint8_t version = 1;
  std::uint8_t type = kRequest;
  std::uint8_t id = kKeepAlive;
  std::uint8_t status = 0;
  std::uint16_t sequence = 0;
  std::uint16_t length = kHeaderSize;  // total, header included
};

struct Message {
  Header header;
  Bytes body;
};

// The message's bytes; the header's length is set from the body.
Bytes encode(const Message& message);
Header parse_header(ByteView bytes);  // 8 bytes

struct SessionInitiate {
  std::uint8_t master_type = 1;  // 1 primary, 0 secondary
  std::uint32_t inactivity_ms = 30000;
};
Bytes encode_body(const SessionInitiate& body);
// Nothing when the body is shorter than 5 bytes.
std::optional<SessionInitiate> parse_session_initiate(ByteView body);

enum class StreamFault {
  BadLength,  // a length below the header size: the stream cannot be cut any more
  Oversized,  // a length above kMaxMessage: its body was skipped unread
};

struct StreamError {
  StreamFault fault;
  Header header;
  std::string reason;
};

// Cuts a byte stream into messages by the header's length, in time linear in the bytes fed however many
// messages they hold. An oversized message is skipped without keeping its body; after a bad length the
// decoder stays broken.
class StreamDecoder {
 public:
  void feed(ByteView bytes);
  std::optional<std::variant<Message, StreamError>> next();
  bool broken() const { return broken_; }

 private:
  ByteView rest() const { return ByteView(buffer_).subspan(start_); }
  Bytes buffer_;
  std::size_t start_ = 0;  // where the next message starts: what is taken is dropped on the next feed
  std::size_t skip_ = 0;   // body bytes of an oversized message still to drop
  bool broken_ = false;
};

}  // namespace hart::ip
