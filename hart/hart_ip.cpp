/*
 * Converts HART-IP messages to and from bytes, and cuts a received byte stream into messages. The
 * stream decoder buffers what feed brings, and next takes one message or error at a time using the
 * header's length, so callers repeat next until it returns nothing.
 */
#include "hart/hart_ip.h"

namespace hart::ip {

Bytes encode(const Message& message) {
  // The length field has 16 bits and counts the header, which leaves 65527 bytes for the body.
  if (message.body.size() + kHeaderSize > 0xFFFF) throw EncodingError("HART-IP message too long");
  Bytes out;
  out.reserve(kHeaderSize + message.body.size());
  const Header& h = message.header;
  out.push_back(h.version);
  out.push_back(h.type);
  out.push_back(h.id);
  out.push_back(h.status);
  put_unsigned(out, h.sequence, 2);
  // The length is computed here and `header.length` ignored: a 5-byte body gives 13.
  put_unsigned(out, static_cast<std::uint32_t>(kHeaderSize + message.body.size()), 2);
  out.insert(out.end(), message.body.begin(), message.body.end());
  return out;
}

Header parse_header(ByteView bytes) {
  if (bytes.size() < kHeaderSize) throw EncodingError("a HART-IP header has 8 bytes");
  Header h;
  h.version = bytes[0];
  h.type = bytes[1] & 0x0F;  // the high four bits are reserved
  h.id = bytes[2];
  h.status = bytes[3];
  h.sequence = static_cast<std::uint16_t>(get_unsigned(bytes.subspan(4, 2)));
  h.length = static_cast<std::uint16_t>(get_unsigned(bytes.subspan(6, 2)));
  return h;
}

Bytes encode_body(const SessionInitiate& body) {
  Bytes out{body.master_type};
  put_unsigned(out, body.inactivity_ms, 4);
  return out;
}

std::optional<SessionInitiate> parse_session_initiate(ByteView body) {
  // Bytes after the fifth are ignored.
  if (body.size() < 5) return std::nullopt;
  return SessionInitiate{body[0], get_unsigned(body.subspan(1, 4))};
}

void StreamDecoder::feed(ByteView bytes) {
  if (broken_) return;
  // Taken messages are erased once per feed, not once per message, which keeps the cost linear.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
  start_ = 0;
  std::size_t drop = std::min(skip_, bytes.size());
  skip_ -= drop;
  bytes = bytes.subspan(drop);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::variant<Message, StreamError>> StreamDecoder::next() {
  // While skip_ is above zero the buffer holds no unread bytes, so the next header can only come
  // after the skipped body.
  if (broken_ || skip_ > 0 || rest().size() < kHeaderSize) return std::nullopt;
  Header h = parse_header(rest());
  if (h.length < kHeaderSize) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return StreamError{StreamFault::BadLength, h,
                       "message length " + std::to_string(h.length) + " is shorter than its own header"};
  }
  if (h.length > kMaxMessage) {
    // Drop the body as it arrives; never hold it.
    std::size_t body = h.length - kHeaderSize;
    std::size_t here = std::min(body, rest().size() - kHeaderSize);
    start_ += kHeaderSize + here;
    // With length 1000 and 300 bytes buffered, the body is 992 bytes, 292 are passed over now and
    // 700 are left for feed to drop.
    skip_ = body - here;
    return StreamError{
        StreamFault::Oversized, h,
        "message length " + std::to_string(h.length) + " exceeds the largest accepted, " + std::to_string(kMaxMessage)};
  }
  // Nothing is consumed here, so the same header is parsed again once more bytes have arrived.
  if (rest().size() < h.length) return std::nullopt;
  ByteView body = rest().subspan(kHeaderSize, h.length - kHeaderSize);
  Message m{h, Bytes(body.begin(), body.end())};
  start_ += h.length;
  return m;
}

}  // namespace hart::ip
