// The codec over hand-made definitions: layouts with constants, masked bytes, INFO items, unresolved
// references; replies short, long and status-only.
#include "hart/codec.h"

#include <gtest/gtest.h>

#include "hart/testing/hand_made_definitions.h"

namespace hart {
namespace {

// Decoding and storing are separate steps: decode() turns reply bytes into items, notes and an
// error without being given the variables, and Codec::store() then writes the items into the value
// store. encode() goes the other way and reads that same store, so a test fills it by hand or from
// a decoded reply first. Each test runs on its own fixture, so values set in one do not reach
// another.
class CodecTest : public ::testing::Test {
 protected:
  testing::HandMadeDefinitions defs;
  // Built from defs, which has to stay declared above it: members are constructed in declaration
  // order.
  Codec codec{defs};
  ValueStore values;

  // The lookup uses the values as they are at the call, so a value that selects a layout must be
  // set before it. The result is dereferenced unchecked: n has to be a command the definitions
  // hold. The returned copy can be edited by a test.
  CommandDef command(int n) { return *codec.command(n, values); }
};

// Status bytes, then 254, manufacturer 126, type 82, 5 preambles, revisions 5/1/2, hardware revision 1 in
// the top five bits and physical signalling 0 in the low three, no flags, id 0x123456.
const Bytes kIdentity = {0x00, 0x00, 0xFE, 0x7E, 0x52, 0x05, 0x05, 0x01, 0x02, 0x08, 0x00, 0x12, 0x34, 0x56};

TEST_F(CodecTest, IdentityReplyIsDecodedIntoTheVariables) {
  auto decoded = codec.decode(command(0).reply, kIdentity);
  EXPECT_TRUE(decoded.complete);
  EXPECT_TRUE(decoded.notes.empty());
  Codec::store(decoded, values);
  EXPECT_EQ(values.get(L"manufacturer_id"), host::Variant(std::int32_t{126}));
  EXPECT_EQ(values.get(L"device_type"), host::Variant(std::int32_t{82}));
  // Byte 9 is 0x08: the top five bits give 0x08 >> 3 = 1, the low three give 0.
  EXPECT_EQ(values.get(L"hardware_revision"), host::Variant(std::int32_t{1}));
  EXPECT_EQ(values.get(L"physical_signaling_code"), host::Variant(std::int32_t{0}));
  EXPECT_EQ(values.get(L"device_id"), host::Variant(std::int32_t{0x123456}));
  EXPECT_EQ(values.get(L"response_code"), host::Variant(std::int32_t{0}));
}

TEST_F(CodecTest, IdentityReplyIsEncodedFromTheVariables) {
  Codec::store(codec.decode(command(0).reply, kIdentity), values);
  EXPECT_EQ(codec.encode(command(0).reply, values), kIdentity);
}

TEST_F(CodecTest, MaskedItemsShareOneByte) {
  // Gives the other variables of the layout their values first, since encode() throws on an item
  // without one.
  Codec::store(codec.decode(command(0).reply, kIdentity), values);
  values.set(L"hardware_revision", std::int32_t{31});
  values.set(L"physical_signaling_code", std::int32_t{5});
  // 31 << 3 is 0xF8, and 5 in the low three bits makes 0xFD.
  EXPECT_EQ(codec.encode(command(0).reply, values)[9], 0xFD);
  values.set(L"hardware_revision", std::int32_t{32});  // five bits hold 0 to 31
  EXPECT_THROW(codec.encode(command(0).reply, values), EncodingError);
}

TEST_F(CodecTest, DifferentConstantIsNotedNotFatal) {
  Bytes reply = kIdentity;
  // 253 where the layout has the constant 254: the reply still counts as complete, and the note
  // names the expected value.
  reply[2] = 0xFD;
  auto decoded = codec.decode(command(0).reply, reply);
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.notes.size(), 1u);
  EXPECT_NE(decoded.notes[0].find("254"), std::string::npos);
}

TEST_F(CodecTest, TagDescriptorDateRequestBytes) {
  values.set(L"tag", host::WText(L"FT-101"));
  values.set(L"descriptor", host::WText(L"MAGMETER RACK"));
  values.set(L"date", host::WText(L"2024-06-15"));
  // Six-bit codes of FT-101 and two padding spaces: 06 14 2D 31 pack into 19 4B 71, and 30 31 20
  // 20 into C3 18 20.
  Bytes expected = {0x19, 0x4B, 0x71, 0xC3, 0x18, 0x20};  // tag
  Bytes descriptor;
  put_packed_ascii(descriptor, "MAGMETER RACK", 16);
  expected.insert(expected.end(), descriptor.begin(), descriptor.end());
  // Day 15, month 6, then the year counted from 1900: 124 is 0x7C.
  expected.insert(expected.end(), {0x0F, 0x06, 0x7C});
  EXPECT_EQ(codec.encode(command(18).request, values), expected);
}

TEST_F(CodecTest, InfoItemsTravelButAreNotStored) {
  values.set(L"flow_units", std::int32_t{19});
  values.set(L"flow_upper_range_value", 60.0);
  values.set(L"flow_lower_range_value", 0.0);
  EXPECT_EQ(codec.encode(command(35).request, values), (Bytes{0x13, 0x42, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  Bytes reply = {0x00, 0x00, 0x11, 0x42, 0x20, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00};
  auto decoded = codec.decode(command(35).reply, reply);
  Codec::store(decoded, values);
  EXPECT_EQ(values.get(L"flow_units"), host::Variant(std::int32_t{19}));  // 17 travelled as INFO
  EXPECT_EQ(values.get(L"flow_upper_range_value"), host::Variant(40.0));
  EXPECT_EQ(values.get(L"flow_lower_range_value"), host::Variant(1.0));
}

// A reply of two bytes ends after the status items. They are still decoded and stored, while the
// variables of the missing items stay unset.
TEST_F(CodecTest, StatusOnlyReplyFillsTheStatusItems) {
  auto decoded = codec.decode(command(1).reply, Bytes{0x06, 0x40});
  EXPECT_FALSE(decoded.complete);
  ASSERT_EQ(decoded.items.size(), 2u);
  Codec::store(decoded, values);
  EXPECT_EQ(values.get(L"response_code"), host::Variant(std::int32_t{6}));
  EXPECT_EQ(values.get(L"device_status"), host::Variant(std::int32_t{0x40}));
  EXPECT_FALSE(values.contains(L"flow_value"));
}

TEST_F(CodecTest, CutItemIsNotTaken) {
  // The third item takes 0x13; the float after it needs four bytes and finds two, so used stops at
  // 3 and not at 5.
  auto decoded = codec.decode(command(1).reply, Bytes{0x00, 0x00, 0x13, 0x41, 0x48});
  EXPECT_FALSE(decoded.complete);
  EXPECT_EQ(decoded.items.size(), 3u);
  EXPECT_EQ(decoded.used, 3u);
}

TEST_F(CodecTest, BytesBeyondTheLayoutAreNoted) {
  // The layout takes 2 + 1 + 4 = 7 of the 9 bytes.
  auto decoded = codec.decode(command(1).reply, Bytes{0x00, 0x00, 0x13, 0x41, 0x48, 0x00, 0x00, 0xAA, 0xBB});
  EXPECT_TRUE(decoded.complete);
  ASSERT_EQ(decoded.notes.size(), 1u);
  EXPECT_NE(decoded.notes[0].find("2 byte(s)"), std::string::npos);
}

TEST_F(CodecTest, UnresolvedReferenceIsReportedNotCrashed) {
  auto decoded = codec.decode(command(2).reply, Bytes{0x00, 0x00, 0x41, 0x40, 0x00, 0x00, 0x41, 0x48, 0x00, 0x00});
  EXPECT_FALSE(decoded.complete);
  EXPECT_EQ(decoded.items.size(), 2u);  // the status items before it
  EXPECT_NE(decoded.error.find("could not be resolved"), std::string::npos) << decoded.error;

  CommandDef unresolved_request = command(18);
  // Changes the local copy only. Index 1 is reported as "item 2" because the message counts from
  // one.
  unresolved_request.request[1].variable.clear();
  // The first item needs a value, or encoding would already fail there.
  values.set(L"tag", host::WText(L"A"));
  try {
    codec.encode(unresolved_request.request, values);
    FAIL() << "encoded an unresolved item";
  } catch (const EncodingError& e) {
    EXPECT_NE(std::string(e.what()).find("item 2"), std::string::npos) << e.what();
  }
}

TEST_F(CodecTest, UnknownVariableAndMissingValueAreNamed) {
  std::vector<DataItemDef> unknown = {DataItemDef::ref(L"no_such_variable")};
  EXPECT_THROW(codec.encode(unknown, values), EncodingError);
  // decode() reports the unknown name in its error text, where encode() throws for the same
  // definition.
  auto decoded = codec.decode(unknown, Bytes{0x01});
  EXPECT_NE(decoded.error.find("no_such_variable"), std::string::npos);
  try {
    codec.encode(command(18).request, values);
    FAIL() << "encoded without values";
  } catch (const EncodingError& e) {
    EXPECT_NE(std::string(e.what()).find("tag"), std::string::npos) << e.what();
  }
}

TEST_F(CodecTest, IndexSelectsTheLayout) {
  // Must come before command(144), which picks the layout by this index.
  values.set(L"variable_array_index", std::int32_t{114});
  auto layout = command(144);
  EXPECT_EQ(layout.reply[4].variable, L"code_entry");
  EXPECT_EQ(codec.encode(layout.request, values), Bytes{0x72});
  // 0x72 is the index 114; the last two bytes are read as a signed number, so 0xFF 0xFF gives -1
  // and not 65535.
  auto decoded = codec.decode(layout.reply, Bytes{0x00, 0x00, 0x72, 0xFB, 0xFF, 0xFF});
  Codec::store(decoded, values);
  EXPECT_EQ(values.get(L"code_entry"), host::Variant(std::int32_t{-1}));
}

}  // namespace
}  // namespace hart
