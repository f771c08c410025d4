// Cutting a HART-IP byte stream into messages: however the bytes arrive (whole, byte by byte, or as one
// datagram full of messages), the same messages come out, an oversized one is skipped across feeds without
// being held, and a length shorter than the header breaks the stream.
#include <gtest/gtest.h>

#include "hart/hart_ip.h"

namespace hart::ip {
namespace {

Bytes message(std::uint8_t id, std::uint16_t sequence, Bytes body = {}) {
  return encode({{1, kRequest, id, 0, sequence, 0}, std::move(body)});
}

// What the decoder gives for `stream` fed in pieces of `piece` bytes: sequence numbers of the messages, and
// 0xFFFF for each error.
std::vector<std::uint16_t> cut(const Bytes& stream, std::size_t piece) {
  StreamDecoder decoder;
  std::vector<std::uint16_t> out;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    decoder.feed(ByteView(stream).subspan(at, std::min(piece, stream.size() - at)));
    while (auto next = decoder.next()) {
      if (auto* m = std::get_if<Message>(&*next)) {
        out.push_back(m->header.sequence);
      } else {
        out.push_back(0xFFFF);
      }
    }
  }
  return out;
}

TEST(StreamDecoder, GivesTheSameMessagesHoweverTheBytesArrive) {
  Bytes stream;
  for (const Bytes& part : {message(kKeepAlive, 1), message(kTokenPassing, 2, {0x02, 0x80, 0x00, 0x00, 0x82}),
                            message(kTokenPassing, 3, Bytes(kMaxMessage, 0xFF)),  // oversized: skipped
                            message(kSessionClose, 4)}) {
    stream.insert(stream.end(), part.begin(), part.end());
  }
  const std::vector<std::uint16_t> expected = {1, 2, 0xFFFF, 4};
  for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{512}}) {
    EXPECT_EQ(cut(stream, piece), expected) << "pieces of " << piece;
  }
}

TEST(StreamDecoder, ADatagramFullOfMessagesGivesThemAll) {
  Bytes datagram;
  for (std::uint16_t seq = 0; datagram.size() + kHeaderSize <= 65536; ++seq) {
    Bytes one = message(kKeepAlive, seq);
    datagram.insert(datagram.end(), one.begin(), one.end());
  }
  const auto messages = cut(datagram, datagram.size());
  ASSERT_EQ(messages.size(), 8192u);
  EXPECT_EQ(messages.back(), 8191);
}

TEST(StreamDecoder, ALengthShorterThanTheHeaderBreaksTheStream) {
  Bytes stream = message(kKeepAlive, 1);
  const Bytes broken = {1, 0, kKeepAlive, 0, 0, 2, 0, 4};
  stream.insert(stream.end(), broken.begin(), broken.end());
  const Bytes after = message(kKeepAlive, 3);
  stream.insert(stream.end(), after.begin(), after.end());
  EXPECT_EQ(cut(stream, 5), (std::vector<std::uint16_t>{1, 0xFFFF}));
}

}  // namespace
}  // namespace hart::ip
