/*
 * Turns HART frames into bytes and back. encode_frame writes preambles, header, counted bytes and
 * check byte; parse_at reads one frame from its delimiter and serves both parse_frame, for a
 * message holding exactly one frame, and FrameDecoder, for a stream arriving in pieces. The
 * decoder holds its input in buffer_ with start_ marking the first unconsumed byte: feed appends,
 * and next is called until it returns nothing. Damaged input comes back as a FrameError, while a
 * frame that cannot be encoded throws EncodingError.
 */
#include "hart/frame.h"

#include <algorithm>
#include <cstdio>

namespace hart {

namespace {

// The type sits in the low three bits, so 0x82 (long address) and 0x02 (short address) both pass
// as requests.
bool known_type(std::uint8_t delimiter) {
  auto type = delimiter & 0x07;
  return type == 1 || type == 2 || type == 6;
}

// Reads one frame starting at its delimiter. Answers nothing while bytes are missing (`needed` then says
// how many the frame has at least), otherwise the frame or fault and in `used` the bytes it spans.
std::optional<FrameResult> parse_at(ByteView bytes, std::size_t& used) {
  // Stays 1 unless the whole frame is present, so after a bad delimiter or byte count the stream
  // decoder steps over the delimiter alone and searches the rest again.
  used = 1;
  if (bytes.empty()) return std::nullopt;
  std::uint8_t delimiter = bytes[0];
  if (!known_type(delimiter)) {
    return FrameError{FrameFault::Delimiter, "delimiter " + hex(delimiter) + " names no STX, ACK or BACK frame",
                      std::nullopt};
  }
  std::size_t address_size = (delimiter & 0x80) ? 5 : 1;
  std::size_t expansion = (delimiter >> 5) & 0x03;
  // The final 2 stands for command and byte count. Delimiter 0x82 means a 5-byte address and no
  // expansion, so header is 8, the command is at index 6 and the count at index 7.
  std::size_t header = 1 + address_size + expansion + 2;
  if (bytes.size() < header) return std::nullopt;

  Frame frame;
  frame.type = static_cast<FrameType>(delimiter & 0x07);
  frame.address = Address::from_bytes(bytes.subspan(1, address_size));
  frame.expansion.assign(bytes.begin() + 1 + address_size, bytes.begin() + 1 + address_size + expansion);
  frame.command = bytes[header - 2];
  std::size_t count = bytes[header - 1];
  // Tested before waiting for the counted bytes, so an impossible count is reported as soon as the
  // header is in.
  if (frame.has_status() && count < 2) {
    return FrameError{FrameFault::ByteCount,
                      "byte count " + std::to_string(count) + " leaves no room for the two status bytes of a reply",
                      frame};
  }
  std::size_t total = header + count + 1;
  if (bytes.size() < total) return std::nullopt;
  used = total;
  std::uint8_t computed = check_byte(bytes.first(total - 1));
  if (computed != bytes[total - 1]) {
    used = 1;  // the byte count may be damaged too: look for the next frame right after this delimiter
    return FrameError{FrameFault::CheckByte,
                      "check byte " + hex(bytes[total - 1]) + " does not match the computed " + hex(computed), frame};
  }
  // Filled in last, so the frame copied into the faults above has its counted bytes empty, as
  // FrameError::header promises.
  frame.counted.assign(bytes.begin() + header, bytes.begin() + header + count);
  return frame;
}

}  // namespace

Address Address::polling(std::uint8_t polling_address, bool primary_master) {
  Address a;
  // Six bits remain for the address beside the master and burst bits: address 5 gives 0x85 from a
  // primary master and 0x05 from a secondary one.
  a.bytes_[0] = static_cast<std::uint8_t>((polling_address & 0x3F) | (primary_master ? 0x80 : 0));
  a.size_ = 1;
  return a;
}

Address Address::unique(std::uint8_t manufacturer, std::uint8_t device_type, std::uint32_t device_id,
                        bool primary_master) {
  Address a;
  // The low 24 bits of device_id are carried, high byte first: 0x010203 becomes 01 02 03. The top
  // two bits of manufacturer are masked off because the master and burst bits occupy their place.
  a.bytes_ = {static_cast<std::uint8_t>((manufacturer & 0x3F) | (primary_master ? 0x80 : 0)), device_type,
              static_cast<std::uint8_t>(device_id >> 16), static_cast<std::uint8_t>(device_id >> 8),
              static_cast<std::uint8_t>(device_id)};
  a.size_ = 5;
  return a;
}

Address Address::from_bytes(ByteView bytes) {
  if (bytes.size() != 1 && bytes.size() != 5) throw EncodingError("an address has 1 or 5 bytes");
  Address a;
  std::copy(bytes.begin(), bytes.end(), a.bytes_.begin());
  a.size_ = bytes.size();
  return a;
}

bool Address::is_broadcast() const {
  // A short address of zero is an ordinary polling address, hence the length test first.
  return is_long() && (bytes_[0] & 0x3F) == 0 && bytes_[1] == 0 && bytes_[2] == 0 && bytes_[3] == 0 && bytes_[4] == 0;
}

bool Address::same_device(const Address& other) const {
  if (size_ != other.size_) return false;
  if ((bytes_[0] & 0x3F) != (other.bytes_[0] & 0x3F)) return false;
  // For a short address this range is empty, so the six bits compared above decide alone.
  return std::equal(bytes_.begin() + 1, bytes_.begin() + size_, other.bytes_.begin() + 1);
}

Address Address::with_master(bool primary) const {
  Address a = *this;
  a.bytes_[0] = static_cast<std::uint8_t>((a.bytes_[0] & 0x7F) | (primary ? 0x80 : 0));
  return a;
}

Address Address::with_burst(bool bursting) const {
  Address a = *this;
  a.bytes_[0] = static_cast<std::uint8_t>((a.bytes_[0] & 0xBF) | (bursting ? 0x40 : 0));
  return a;
}

ByteView Frame::data() const {
  ByteView all(counted);
  if (!has_status()) return all;
  // The view points into counted, so it is valid only while the frame lives and that vector is not
  // changed.
  return all.size() < 2 ? ByteView{} : all.subspan(2);
}

std::uint8_t check_byte(ByteView bytes) {
  std::uint8_t x = 0;
  for (auto b : bytes) x ^= b;
  return x;
}

Bytes encode_frame(const Frame& frame, std::size_t preambles) {
  if (frame.counted.size() > kMaxCounted) {
    throw EncodingError("a frame counts at most 255 bytes, this one " + std::to_string(frame.counted.size()));
  }
  // The expansion size has just bits 5 and 6 of the delimiter; a size of 4 would spill into bit 7,
  // which marks a long address.
  if (frame.expansion.size() > 3) throw EncodingError("a frame has at most 3 expansion bytes");
  Bytes out(preambles, 0xFF);
  std::size_t start = out.size();
  auto delimiter = static_cast<std::uint8_t>(static_cast<std::uint8_t>(frame.type) |
                                             (frame.address.is_long() ? 0x80 : 0) | (frame.expansion.size() << 5));
  out.push_back(delimiter);
  auto address = frame.address.bytes();
  out.insert(out.end(), address.begin(), address.end());
  out.insert(out.end(), frame.expansion.begin(), frame.expansion.end());
  out.push_back(frame.command);
  out.push_back(static_cast<std::uint8_t>(frame.counted.size()));
  out.insert(out.end(), frame.counted.begin(), frame.counted.end());
  // Preambles are outside the check, so the XOR starts at the delimiter. For 02 80 00 00 (command
  // 0, no data, polling address 0) it is 0x82.
  out.push_back(check_byte(ByteView(out).subspan(start)));
  return out;
}

FrameResult parse_frame(ByteView bytes) {
  std::size_t skip = 0;
  while (skip < bytes.size() && bytes[skip] == 0xFF) ++skip;
  if (skip == bytes.size()) return FrameError{FrameFault::Truncated, "no frame: the message holds no delimiter", {}};
  std::size_t used = 0;
  auto result = parse_at(bytes.subspan(skip), used);
  if (!result) {
    return FrameError{FrameFault::Truncated,
                      "frame cut short: " + std::to_string(bytes.size() - skip) + " bytes do not hold the whole frame",
                      std::nullopt};
  }
  // Only a good frame is tested for trailing bytes: after most faults used is 1 and says nothing
  // about where the frame ends.
  if (auto* frame = std::get_if<Frame>(&*result); frame && skip + used != bytes.size()) {
    Frame header = *frame;
    header.counted.clear();
    return FrameError{FrameFault::Trailing, std::to_string(bytes.size() - skip - used) + " bytes follow the check byte",
                      header};
  }
  return *result;
}

void FrameDecoder::feed(ByteView bytes) {
  // Consumed bytes are erased only once they make up about half the buffer, so the cost of moving
  // the remainder stays in proportion to what was consumed.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void FrameDecoder::consume(std::size_t count, bool noise) {
  start_ += count;
  if (noise) dropped_ += count;
}

void FrameDecoder::reset() {
  buffer_.clear();
  start_ = 0;
}

std::optional<FrameResult> FrameDecoder::next() {
  for (;;) {
    // consume only advances start_ and leaves the buffer alone, so this view stays valid
    // throughout the pass.
    ByteView rest = ByteView(buffer_).subspan(start_);
    // Skip what cannot start a preamble run.
    std::size_t noise = 0;
    while (noise < rest.size() && rest[noise] != 0xFF) ++noise;
    consume(noise, true);
    rest = rest.subspan(noise);
    std::size_t run = 0;
    while (run < rest.size() && rest[run] == 0xFF) ++run;
    if (run == rest.size()) {
      // Only preambles so far: keep just enough of them to know the run is long enough.
      if (run > min_preambles_) consume(run - min_preambles_, false);
      return std::nullopt;
    }
    // With a minimum of 2, the bytes FF 12 are dropped together and the search resumes behind
    // them.
    if (run < min_preambles_) {
      consume(run + 1, true);  // too few preambles: the byte after them is noise too
      continue;
    }
    std::size_t used = 0;
    auto result = parse_at(rest.subspan(run), used);
    // Nothing of this run has been consumed, so its preambles stay buffered and the frame is
    // parsed afresh when more bytes have arrived.
    if (!result) return std::nullopt;
    consume(run, false);
    consume(used, false);
    return result;
  }
}

const char* to_string(FrameFault fault) {
  switch (fault) {
    case FrameFault::Delimiter: return "delimiter";
    case FrameFault::ByteCount: return "byte count";
    case FrameFault::CheckByte: return "check byte";
    case FrameFault::Truncated: return "truncated";
    case FrameFault::Trailing: return "trailing bytes";
  }
  return "?";
}

}  // namespace hart
