// The serial receiver finding frames in a byte stream after line noise, as the simulated device's serial
// port runs it: bytes arrive in chunks, and a pause longer than a character gap drops the frame begun. No
// failure; every frame it gives encodes back to a frame that decodes the same; it holds no more than a
// frame and the preambles read with it; and a good frame sent after the noise is found, at once when no
// damaged frame was still waiting for its bytes, else when it is sent again after a pause (as a host tries
// again after no answer).
//
// Input: [shape] [command] [count] [count data bytes of the good frame], then the noise as chunks, each
// [length | 0x80 when a pause comes first] [length bytes].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hart/frame.h"

namespace {

[[noreturn]] void violated(const char* what) {
  std::fprintf(stderr, "serial_resync_fuzz: %s\n", what);
  std::abort();
}

struct Receiver {
  hart::FrameDecoder decoder{2};
  int frames_found = 0;
  std::optional<hart::Frame> last;
  std::size_t largest_chunk = 0;

  void pause() {
    if (decoder.buffered() > 0) decoder.reset();  // the frame begun broke off
  }
  void receive(hart::ByteView chunk) {
    largest_chunk = std::max(largest_chunk, chunk.size());
    decoder.feed(chunk);
    while (auto next = decoder.next()) {
      auto* frame = std::get_if<hart::Frame>(&*next);
      if (!frame) continue;
      hart::Bytes bytes = hart::encode_frame(*frame);
      auto again = hart::parse_frame(bytes);
      if (!std::holds_alternative<hart::Frame>(again) || hart::encode_frame(std::get<hart::Frame>(again)) != bytes)
        violated("a frame it gave does not decode to itself");
      ++frames_found;
      last = *frame;
    }
    // A frame begun, and the preambles that came before its delimiter in the same read.
    if (decoder.buffered() > largest_chunk + hart::kMaxFrame) violated("it holds more than a frame");
  }
  // Whether the bytes it holds are preambles only: no damaged frame waits for more.
  bool idle() const { return decoder.buffered() <= 2; }
};

bool same_frame(const hart::Frame& a, const hart::Frame& b) {
  return a.type == b.type && a.address == b.address && a.expansion == b.expansion && a.command == b.command &&
         a.counted == b.counted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t shape = data[0];
  hart::Frame good;
  constexpr hart::FrameType kTypes[] = {hart::FrameType::Request, hart::FrameType::Reply, hart::FrameType::Burst};
  good.type = kTypes[shape % 3];
  good.address = (shape & 0x04) ? hart::Address::unique(0x3E, 0x52, 0x123456, shape & 0x08)
                                : hart::Address::polling((shape >> 4) & 0x0F, shape & 0x08);
  good.command = data[1];
  std::size_t at = 3 + std::min<std::size_t>(data[2], size - 3);
  good.counted.assign(data + 3, data + at);
  if (good.has_status() && good.counted.size() < 2) good.counted.resize(2);
  const hart::Bytes sent = hart::encode_frame(good, 2 + (shape >> 6));

  Receiver receiver;
  while (at < size) {
    const std::uint8_t head = data[at++];
    if (head & 0x80) receiver.pause();
    const std::size_t length = std::min<std::size_t>(head & 0x7F, size - at);
    receiver.receive(hart::ByteView(data + at, length));
    at += length;
  }

  const bool idle = receiver.idle();
  const int before = receiver.frames_found;
  receiver.receive(sent);
  const bool found = receiver.frames_found > before && same_frame(*receiver.last, good);
  if (idle && !found) violated("a good frame after noise was not found");
  if (found) return 0;
  receiver.pause();
  receiver.receive(sent);
  if (!(receiver.frames_found > before && same_frame(*receiver.last, good)))
    violated("a good frame sent again after a pause was not found");
  return 0;
}
