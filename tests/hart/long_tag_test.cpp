// The long tag of a HART 7 device, read by hand from any device: Latin-1 text to UTF-8, trailing padding
// dropped, and the reasons it could not be read.
#include "hart/long_tag.h"

#include <gtest/gtest.h>

#include "hart/universal_commands.h"

namespace hart {
namespace {

// Copies each character into one byte and fills up to 32 bytes with the pad. "Z\xE4hler Ost" gives
// 10 text bytes and 22 pad bytes. Text longer than 32 characters would be cut without notice.
Bytes latin1_tag(const std::string& text, std::uint8_t pad) {
  Bytes data(text.begin(), text.end());
  data.resize(32, pad);
  return data;
}

// A HART 7 device that answers command 20 with its response code and data, or stays silent.
class LongTagDevice : public FrameResponder {
 public:
  // A code of nullopt makes the device silent; any other value goes out as the first status byte
  // of each reply.
  LongTagDevice(std::optional<std::uint8_t> code, Bytes data) : code_(code), data_(std::move(data)) {}
  Answer answer(const Frame& request) override {
    // Counted before the silence check, so that an unanswered try counts too; the silent case
    // relies on this to see its 2 tries.
    ++requests;
    if (!code_) return {};
    Frame reply;
    reply.type = FrameType::Reply;
    reply.address = request.address;
    reply.command = request.command;
    // The two status bytes come before the data: the response code, then a device status of 0. The
    // data therefore starts at the third counted byte.
    reply.counted = {*code_, 0};
    reply.counted.insert(reply.counted.end(), data_.begin(), data_.end());
    return {reply, {}};
  }
  Answer answer_damaged(const FrameError&) override { return {}; }
  int requests = 0;

 private:
  std::optional<std::uint8_t> code_;
  Bytes data_;
};

const Address kDevice = Address::unique(0x7E, 0x52, 0x123456);

TEST(LongTagTest, Latin1TextBecomesUtf8WithoutItsPadding) {
  // The escapes end where they should because h is no hex digit. The one byte E4 becomes the two
  // bytes C3 A4, and the 22 zero bytes behind the text are dropped.
  Bytes data = latin1_tag("Z\xE4hler Ost", 0);
  EXPECT_EQ(long_tag_text(data), "Z\xC3\xA4hler Ost");
  EXPECT_EQ(long_tag_text(latin1_tag("LINE 4 FT-7", ' ')), "LINE 4 FT-7");
  EXPECT_EQ(long_tag_text(Bytes(31, 'A')), std::nullopt);  // too short for a long tag
}

TEST(LongTagTest, ReadFromTheDeviceAtItsUniqueAddress) {
  LongTagDevice device(0, latin1_tag("PUMP HOUSE 2 INLET", 0));
  InProcessLink link(device);
  const LongTag tag = read_long_tag(link, kDevice);
  EXPECT_EQ(tag.text, "PUMP HOUSE 2 INLET");
  // An answer that can be used ends the reading, so there is no second try.
  EXPECT_EQ(device.requests, 1);
}

struct RefusalCase {
  const char* name;
  std::optional<std::uint8_t> code;
  Bytes data;
  const char* why;
  int requests;
};

class LongTagRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LongTagRefusal, SaysWhyThereIsNoLongTag) {
  LongTagDevice device(GetParam().code, GetParam().data);
  InProcessLink link(device);
  const LongTag tag = read_long_tag(link, kDevice);
  EXPECT_EQ(tag.text, std::nullopt);
  EXPECT_EQ(tag.why, GetParam().why);
  EXPECT_EQ(device.requests, GetParam().requests);
}

// The request counts tell final answers from those worth a second try. Code 64 and a short reply
// stand after 1 request. Silence, and 0x88 with its top bit set to mark a communication error, are
// tried again and give up after 2.
INSTANTIATE_TEST_SUITE_P(
    Replies, LongTagRefusal,
    ::testing::Values(
        RefusalCase{"NotImplemented", 64, {}, "the device answered 64 \"Command not implemented\"", 1},
        RefusalCase{"Silent", std::nullopt, {}, "no answer from the simulated device to command 20 after 2 tries", 2},
        RefusalCase{"ShortReply", 0, Bytes(10, 'A'), "the reply is shorter than a long tag", 1},
        RefusalCase{"CommunicationError", 0x88, {}, "the device reported the communication error 0x88", 2}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hart
