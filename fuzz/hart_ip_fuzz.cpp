// The HART-IP stream decoder on arbitrary bytes: no failure, no message longer than the largest accepted,
// and nothing kept of an oversized message's body.
#include <cstddef>
#include <cstdint>

#include "hart/hart_ip.h"

using namespace hart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ip::StreamDecoder decoder;
  std::size_t piece = size ? 1 + data[0] % 29 : 1;
  for (std::size_t at = 0; at < size; at += piece) {
    decoder.feed(ByteView(data + at, std::min(piece, size - at)));
    while (auto next = decoder.next()) {
      if (auto* message = std::get_if<ip::Message>(&*next)) {
        if (message->body.size() + ip::kHeaderSize > ip::kMaxMessage) __builtin_trap();
        (void)ip::parse_session_initiate(message->body);
        (void)parse_frame(message->body);
        if (ip::encode(*message).size() != message->header.length) __builtin_trap();
      }
    }
  }
  return 0;
}
