// Reading whose device answers from the bytes of a command 0 reply, for HART 5 and HART 7 layouts.
#include "hart/device_identity.h"

#include <gtest/gtest.h>

namespace hart {
namespace {

// The data bytes of a HART 5 reply: 254, manufacturer, device type, preambles, revisions, flags, id.
Bytes hart5_reply(int manufacturer, int type) {
  // Twelve bytes without the two status bytes of a reply frame. The casts are needed because
  // braces refuse to narrow an int, and they keep the low eight bits only.
  return {254, static_cast<std::uint8_t>(manufacturer), static_cast<std::uint8_t>(type), 5, 5, 1, 2, 1, 0, 0x12, 0x34,
          0x56};
}

// A HART 7 reply: the expanded device type in bytes 1-2, the manufacturer in bytes 17-18.
Bytes hart7_reply(int expanded, int manufacturer) {
  // The high byte goes first: 0x7E52 becomes 0x7E, 0x52, the same two bytes that a HART 5 reply
  // holds as manufacturer 126 and device type 82.
  Bytes reply = {254,
                 static_cast<std::uint8_t>(expanded >> 8),
                 static_cast<std::uint8_t>(expanded),
                 5,
                 7,
                 3,
                 4,
                 0x08,
                 0,
                 0xAB,
                 0xCD,
                 0xEF,
                 5,
                 8,
                 0,
                 1,
                 0};
  // Seventeen bytes are in place by now, so these two land at 17 and 18; the three zeros after
  // them bring the reply to 22 bytes.
  reply.push_back(static_cast<std::uint8_t>(manufacturer >> 8));
  reply.push_back(static_cast<std::uint8_t>(manufacturer));
  reply.insert(reply.end(), {0, 0, 0});
  return reply;
}

TEST(DeviceIdentity, ReadsAHart5Reply) {
  auto identity = read_identity(hart5_reply(126, 82));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->universal_revision, 5);
  EXPECT_EQ(identity->manufacturer_id, 126);
  EXPECT_EQ(identity->device_type, 82);
  // The expanded type tests false for a HART 5 reply, and device_type does so for a HART 7 one, so
  // a caller can tell which of the two was read.
  EXPECT_FALSE(identity->expanded_device_type);
  EXPECT_EQ(identity->device_revision, 1);
  EXPECT_EQ(identity->software_revision, 2);
  EXPECT_EQ(identity->device_id, 0x123456u);
}

TEST(DeviceIdentity, ReadsAHart7ReplyWithItsExpandedDeviceTypeAndManufacturer) {
  // Bytes 1-2 are 0x26 0x05 and must be read as one number. The manufacturer, 0x0026 = 38, comes
  // from bytes 17-18.
  auto identity = read_identity(hart7_reply(0x2605, 0x0026));
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity->is_hart7());
  EXPECT_EQ(identity->expanded_device_type, 0x2605);
  EXPECT_EQ(identity->manufacturer_id, 0x26);
  EXPECT_FALSE(identity->device_type);
  EXPECT_EQ(identity->device_id, 0xABCDEFu);
}

TEST(DeviceIdentity, RefusesWhatIsNoIdentity) {
  EXPECT_FALSE(read_identity(Bytes{}));
  // Every byte is 254, so the marker in front is right and the length alone is the reason to
  // refuse.
  EXPECT_FALSE(read_identity(Bytes(11, 254)));  // one byte short
  Bytes unmarked = hart5_reply(126, 82);
  unmarked[0] = 0;
  EXPECT_FALSE(read_identity(unmarked));
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The flag is the answer expected from is(126, 82).
struct MatchCase {
  const char* name;
  Bytes reply;
  bool ours;
};

class IdentityMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(IdentityMatch, OnlyThisManufacturerAndDeviceTypeAreOurs) {
  auto identity = read_identity(GetParam().reply);
  // A reply that is not ours must still be readable; refusing it here would hide why it does not
  // match.
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->is(126, 82), GetParam().ours);
}

// Cut to the twelve bytes that read_identity() needs at least, which removes bytes 17-18; the
// manufacturer 0 passed on is therefore never seen.
Bytes hart7_without_manufacturer(int expanded) {
  Bytes reply = hart7_reply(expanded, 0);
  reply.resize(12);
  return reply;
}

// Where the manufacturer bytes are present they have to agree as well: 0x7E52 with manufacturer 38
// is refused, while 0x7E52 in a reply too short to hold them is accepted.
INSTANTIATE_TEST_SUITE_P(
    Devices, IdentityMatch,
    ::testing::Values(MatchCase{"Hart5Ours", hart5_reply(126, 82), true},
                      MatchCase{"Hart5OtherDeviceType", hart5_reply(126, 83), false},
                      MatchCase{"Hart5OtherManufacturer", hart5_reply(38, 82), false},
                      // 62 shares the low six bits of 126 that a long address carries: only command 0 tells.
                      MatchCase{"Hart5SameAddressBits", hart5_reply(62, 82), false},
                      MatchCase{"Hart7OursByExpandedType", hart7_reply(0x7E52, 126), true},
                      MatchCase{"Hart7ExpandedTypeWithoutManufacturerBytes", hart7_without_manufacturer(0x7E52), true},
                      MatchCase{"Hart7OtherManufacturerSameExpandedType", hart7_reply(0x7E52, 38), false},
                      MatchCase{"Hart7OtherExpandedType", hart7_reply(0x2605, 38), false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hart
