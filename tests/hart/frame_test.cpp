// Token-passing frames: the bytes of known frames, the streaming decoder, and a fault in each field.
#include "hart/frame.h"

#include <gtest/gtest.h>

namespace hart {
namespace {

// Frames are tested along two paths. encode_frame() and parse_frame() handle one whole frame at a
// time, while FrameDecoder takes bytes in pieces through feed() and hands out results through
// next() until none is left. Both ways of reading give either a Frame or a FrameError, so a fault
// is a result to inspect and not an exception; only encoding throws. The small helpers here build
// streams of preambles and frames and unpack those results.
Bytes preambles(std::size_t n) { return Bytes(n, 0xFF); }
// Takes the first part by value and appends to that copy, so calls can be nested and the constants
// stay unchanged.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Drains what is ready now. An unfinished frame stays in the decoder, so calling this again after
// more feed() calls is fine.
std::vector<FrameResult> decode_all(FrameDecoder& decoder) {
  std::vector<FrameResult> out;
  while (auto r = decoder.next()) out.push_back(std::move(*r));
  return out;
}

// ADD_FAILURE only records the fault; std::get then throws and ends the test. The reference points
// into r, so callers keep the result in a variable of their own instead of passing a temporary.
const Frame& frame_of(const FrameResult& r) {
  if (auto* e = std::get_if<FrameError>(&r)) ADD_FAILURE() << "fault: " << e->reason;
  return std::get<Frame>(r);
}

// The command 0 reply of the flowmeter, without preambles.
const Bytes kCommand0Reply = {0x06, 0x80, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x7E, 0x52, 0x05,
                              0x05, 0x01, 0x02, 0x01, 0x00, 0x12, 0x34, 0x56, 0x28};

TEST(FrameBytes, ShortRequestForCommand0) {
  Frame request{FrameType::Request, Address::polling(0), {}, 0, {}};
  // The check byte is the XOR from the delimiter on: 0x02 ^ 0x80 = 0x82. The five preambles are
  // left out of it; counting them would flip every bit.
  EXPECT_EQ(encode_frame(request, 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82}));
}

TEST(FrameBytes, LongRequestAndReplyForCommand1) {
  // The first address byte keeps the low six bits of the manufacturer, 126 & 0x3F = 0x3E, and the
  // master bit 0x80 makes it 0xBE.
  auto address = Address::unique(126, 82, 0x123456);
  EXPECT_EQ(encode_frame({FrameType::Request, address, {}, 1, {}}),
            (Bytes{0x82, 0xBE, 0x52, 0x12, 0x34, 0x56, 0x01, 0x00, 0x1F}));
  Frame reply{FrameType::Reply, address, {}, 1, {0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00}};
  EXPECT_EQ(encode_frame(reply),
            (Bytes{0x86, 0xBE, 0x52, 0x12, 0x34, 0x56, 0x01, 0x07, 0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00, 0x06}));
}

TEST(FrameBytes, CheckByteOfAPublishedReply) {
  // A long-frame command 1 reply with its printed check byte 0xB3.
  Bytes frame = {0x86, 0xA6, 0x0D, 0x00, 0x15, 0x11, 0x01, 0x07, 0x00, 0x00, 0x20, 0x42, 0x91, 0x39, 0x56, 0xB3};
  auto result = parse_frame(frame);
  const Frame& f = frame_of(result);
  EXPECT_EQ(f.command, 1);
  // The byte count 7 includes the two status bytes, which data() leaves out.
  EXPECT_EQ(f.data().size(), 5u);
}

TEST(FrameBytes, ReplyFieldsAreRead) {
  auto result = parse_frame(kCommand0Reply);
  const Frame& f = frame_of(result);
  EXPECT_EQ(f.type, FrameType::Reply);
  EXPECT_FALSE(f.address.is_long());
  EXPECT_TRUE(f.address.primary_master());
  EXPECT_EQ(f.address.polling_address(), 0);
  EXPECT_EQ(f.command, 0);
  EXPECT_EQ(f.response_code(), 0);
  EXPECT_EQ(f.device_status(), 0);
  EXPECT_EQ(f.data().size(), 12u);
  EXPECT_EQ(encode_frame(f), kCommand0Reply);
}

TEST(FrameBytes, CommunicationErrorReply) {
  auto result = parse_frame(Bytes{0x06, 0x80, 0x01, 0x02, 0x88, 0x00, 0x0D});
  const Frame& f = frame_of(result);
  // The top bit marks a communication error, and response_code() returns the byte with that bit
  // still in it.
  EXPECT_EQ(f.response_code(), 0x88);
  EXPECT_TRUE(f.data().empty());
}

TEST(FrameBytes, ExpansionBytesAreSkippedAndChecked) {
  Frame request{FrameType::Request, Address::polling(3), {0xAA, 0x55}, 12, {}};
  Bytes bytes = encode_frame(request);
  // 0x02 for a request plus 2 << 5 = 0x40. Two bits count to 3 at most, which is why four
  // expansion bytes are refused.
  EXPECT_EQ(bytes[0], 0x42);  // two expansion bytes in bits 6-5
  auto result = parse_frame(bytes);
  const Frame& f = frame_of(result);
  EXPECT_EQ(f.expansion, (Bytes{0xAA, 0x55}));
  EXPECT_EQ(f.command, 12);
}

TEST(FrameBytes, RefusesWhatDoesNotFit) {
  // The byte count is a single byte, so 255 is the most it can tell; 256 would wrap to 0.
  Frame big{FrameType::Request, Address::polling(0), {}, 0, Bytes(256, 0)};
  EXPECT_THROW(encode_frame(big), EncodingError);
  Frame expansion{FrameType::Request, Address::polling(0), Bytes(4, 0), 0, {}};
  EXPECT_THROW(encode_frame(expansion), EncodingError);
}

TEST(FrameBytes, BroadcastAndSameDevice) {
  EXPECT_TRUE(Address::unique(0, 0, 0).is_broadcast());
  EXPECT_FALSE(Address::unique(126, 82, 1).is_broadcast());
  // 126 and 62 share their low six bits: the address cannot tell them apart.
  EXPECT_TRUE(Address::unique(126, 82, 1, true).same_device(Address::unique(62, 82, 1, false)));
  EXPECT_FALSE(Address::unique(126, 82, 1).same_device(Address::unique(126, 82, 2)));
  // A short and a long address never match here, even when both are all zeros.
  EXPECT_FALSE(Address::polling(0).same_device(Address::unique(0, 0, 0)));
}

// parse_frame() wants exactly one frame. Preambles in front are skipped, one byte too many is
// Trailing, one too few is Truncated, and empty input is a fault as well.
TEST(PduParse, ToleratesLeadingPreamblesOnly) {
  EXPECT_TRUE(std::holds_alternative<Frame>(parse_frame(cat(preambles(5), kCommand0Reply))));
  auto trailing = parse_frame(cat(kCommand0Reply, {0x00}));
  ASSERT_TRUE(std::holds_alternative<FrameError>(trailing));
  EXPECT_EQ(std::get<FrameError>(trailing).fault, FrameFault::Trailing);
  auto cut = parse_frame(Bytes(kCommand0Reply.begin(), kCommand0Reply.end() - 1));
  ASSERT_TRUE(std::holds_alternative<FrameError>(cut));
  EXPECT_EQ(std::get<FrameError>(cut).fault, FrameFault::Truncated);
  EXPECT_TRUE(std::holds_alternative<FrameError>(parse_frame(Bytes{})));
}

TEST(Decoder, FrameArrivingByteByByte) {
  FrameDecoder decoder;
  Bytes stream = cat(preambles(5), kCommand0Reply);
  std::vector<FrameResult> results;
  for (auto b : stream) {
    // Draining after each byte asks next() about every partial frame: none of them may give a
    // result or a fault, and the whole frame must come out once.
    decoder.feed(Bytes{b});
    auto more = decode_all(decoder);
    results.insert(results.end(), more.begin(), more.end());
  }
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(encode_frame(frame_of(results[0])), kCommand0Reply);
}

TEST(Decoder, SynchronisesAfterNoise) {
  FrameDecoder decoder;
  // Noise, a lone 0xFF that is no preamble run, more noise, then the frame.
  decoder.feed(cat(Bytes{0x13, 0x02, 0x80, 0xFF, 0x06, 0x55}, cat(preambles(2), kCommand0Reply)));
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(encode_frame(frame_of(results[0])), kCommand0Reply);
  // The six noise bytes count as dropped; the two preambles in front of the frame do not.
  EXPECT_EQ(decoder.dropped(), 6u);
}

TEST(Decoder, NeedsTheMinimumPreambles) {
  // Raises the minimum to three. Two preambles are enough for a decoder built without an argument,
  // as the noise test shows.
  FrameDecoder decoder(3);
  decoder.feed(cat(preambles(2), kCommand0Reply));
  EXPECT_TRUE(decode_all(decoder).empty());
}

TEST(Decoder, EndlessPreamblesHoldNoMemory) {
  FrameDecoder decoder;
  for (int i = 0; i < 1000; ++i) decoder.feed(preambles(100));
  EXPECT_FALSE(decoder.next());
  // Of 100000 preamble bytes at most two may be kept. Those must still be enough to start the
  // frame that follows without preambles of its own.
  EXPECT_LE(decoder.buffered(), 2u);
  decoder.feed(kCommand0Reply);
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 1u);
}

TEST(Decoder, BadCheckByteIsReportedAndTheNextFrameStillDecodes) {
  FrameDecoder decoder;
  Bytes bad = kCommand0Reply;
  bad.back() ^= 0x01;
  decoder.feed(cat(cat(preambles(5), bad), cat(preambles(5), kCommand0Reply)));
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 2u);
  auto& error = std::get<FrameError>(results[0]);
  EXPECT_EQ(error.fault, FrameFault::CheckByte);
  // The good check byte is 0x28, so flipping its lowest bit gives 0x29, the received value that
  // the reason has to quote.
  EXPECT_NE(error.reason.find("0x29"), std::string::npos) << error.reason;
  ASSERT_TRUE(error.header);  // address and command stay known for a communication error answer
  EXPECT_EQ(error.header->command, 0);
  EXPECT_EQ(encode_frame(frame_of(results[1])), kCommand0Reply);
}

TEST(Decoder, BurstFramesBetweenRepliesKeepTheirTypeAddressAndStatus) {
  // Burst frames of command 1 from the unique address (burst bit set, master bit alternating) and from a
  // polling address, around a reply to the primary master.
  Bytes long_burst = {0x81, 0x7E, 0x52, 0x12, 0x34, 0x56, 0x01, 0x07, 0x00, 0x40, 0x13, 0x41, 0x48, 0x00, 0x00};
  // The check byte covers what is in the vector so far, so it is computed before it is appended.
  long_burst.push_back(check_byte(long_burst));
  Bytes short_burst = {0x01, 0xC0, 0x01, 0x07, 0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00};
  short_burst.push_back(check_byte(short_burst));
  FrameDecoder decoder;
  decoder.feed(
      cat(cat(cat(preambles(5), long_burst), cat(preambles(5), kCommand0Reply)), cat(preambles(5), short_burst)));
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 3u);
  const Frame& first = frame_of(results[0]);
  EXPECT_EQ(first.type, FrameType::Burst);
  EXPECT_TRUE(first.address.is_long());
  EXPECT_TRUE(first.address.burst());
  EXPECT_FALSE(first.address.primary_master());
  // The burst and master bits differ between these two addresses and must not count in the
  // comparison.
  EXPECT_TRUE(first.address.same_device(Address::unique(0x7E, 0x52, 0x123456)));
  EXPECT_EQ(first.device_status(), 0x40);
  EXPECT_EQ(first.data().size(), 5u);
  EXPECT_EQ(frame_of(results[1]).type, FrameType::Reply);
  const Frame& third = frame_of(results[2]);
  EXPECT_EQ(third.type, FrameType::Burst);
  EXPECT_TRUE(third.address.burst() && third.address.primary_master());
  EXPECT_EQ(encode_frame(third), short_burst);
  EXPECT_EQ(encode_frame(first), long_burst);
}

TEST(Decoder, ReplyWithoutRoomForStatusIsRefused) {
  FrameDecoder decoder;
  // A byte count of 1 leaves no room for two status bytes. The check byte is computed correctly,
  // so the count is the only fault to find.
  Bytes frame = {0x06, 0x80, 0x01, 0x01, 0x00};
  frame.push_back(check_byte(frame));
  decoder.feed(cat(preambles(3), frame));
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::get<FrameError>(results[0]).fault, FrameFault::ByteCount);
}

TEST(Decoder, UnknownDelimiterIsRefused) {
  FrameDecoder decoder;
  // 0x07 names no known frame type; the check byte 0x07 ^ 0x80 = 0x87 is right, so the delimiter
  // alone is refused.
  decoder.feed(cat(preambles(3), Bytes{0x07, 0x80, 0x00, 0x00, 0x87}));
  auto results = decode_all(decoder);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(std::get<FrameError>(results[0]).fault, FrameFault::Delimiter);
}

// A fault in each field of a long reply frame: the damaged frame never comes out as a frame, and the good
// frame after it does.
class DamagedField : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DamagedField, IsNotTakenAndTheNextFrameDecodes) {
  const Frame good{
      FrameType::Reply, Address::unique(126, 82, 0x123456), {}, 1, {0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00}};
  const Bytes clean = encode_frame(good);
  ASSERT_LT(GetParam(), clean.size());
  Bytes damaged = clean;
  // Changing one byte changes the XOR of the frame, so the check byte no longer fits whichever
  // field was hit.
  damaged[GetParam()] ^= 0x5A;
  FrameDecoder decoder;
  decoder.feed(cat(cat(preambles(5), damaged), cat(preambles(5), clean)));
  // A damaged count becomes 0x07 ^ 0x5A = 0x5D = 93, which reaches past the 21 bytes of the second
  // frame and its preambles. Without more input the decoder could wait for the rest and never get
  // back to the good frame; 300 is more than a one-byte count can ask for.
  decoder.feed(preambles(300));  // bytes a longer damaged count may wait for
  auto results = decode_all(decoder);
  ASSERT_FALSE(results.empty());
  int good_frames = 0;
  // How many faults come out depends on the field that was hit, so they are passed over and only
  // whole frames are counted.
  for (const auto& r : results) {
    if (auto* f = std::get_if<Frame>(&r)) {
      EXPECT_EQ(encode_frame(*f), clean) << "a damaged frame was taken";
      ++good_frames;
    }
  }
  // Exactly one: zero would mean the good frame was lost with the damaged one, two that it was
  // delivered twice.
  EXPECT_EQ(good_frames, 1);
}

// Delimiter, five address bytes, command, byte count, two status bytes, data, check byte.
INSTANTIATE_TEST_SUITE_P(EachField, DamagedField, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 15));

}  // namespace
}  // namespace hart
