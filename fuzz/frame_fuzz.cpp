// The frame decoder on arbitrary bytes: fed whole and in pieces, it must never fail, and every frame it
// gives must encode back to bytes it decodes the same way.
#include <cstddef>
#include <cstdint>

#include "hart/frame.h"

using namespace hart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView bytes(data, size);
  (void)parse_frame(bytes);

  FrameDecoder decoder;
  // The first byte chooses how the stream is cut into pieces.
  std::size_t piece = size ? 1 + data[0] % 17 : 1;
  for (std::size_t at = 0; at < size; at += piece) {
    decoder.feed(bytes.subspan(at, std::min(piece, size - at)));
    while (auto next = decoder.next()) {
      if (auto* frame = std::get_if<Frame>(&*next)) {
        Bytes again = encode_frame(*frame);
        auto round = parse_frame(again);
        if (!std::holds_alternative<Frame>(round) || encode_frame(std::get<Frame>(round)) != again) __builtin_trap();
      }
    }
  }
  if (decoder.buffered() > size + kMaxFrame) __builtin_trap();  // never holds more than it was given
  return 0;
}
