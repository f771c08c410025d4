// Every encoding against byte vectors: integers of each size, floats, packed ASCII, dates.
#include "hart/encoding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hart/codec.h"

namespace hart {
namespace {

// Two tables drive most of the checks. Rows of the first go through encode_value() and back
// through decode_value(), so one row fixes both directions and the wire size; rows of the second
// must make encode_value() throw. The packed ASCII tests call the packing functions directly,
// because padding, capitals and field length show best there. A type is written as its kind and a
// size, which counts characters for packed ASCII and bytes for integers.
struct ValueCase {
  const char* what;
  VarType type;
  host::Variant value;
  Bytes bytes;
};

class ValueBytes : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueBytes, EncodesToAndDecodesFromTheBytes) {
  const auto& c = GetParam();
  Bytes out;
  encode_value(out, c.type, c.value);
  EXPECT_EQ(out, c.bytes);
  // The size must follow from the type alone: a tag of 8 characters takes 8 * 6 / 8 = 6 bytes, and
  // a float 4 although its size is written as 0.
  EXPECT_EQ(wire_size(c.type), c.bytes.size());
  host::Variant back = decode_value(c.bytes, c.type);
  EXPECT_TRUE(host::equal_values(back, c.value)) << "decoded differently";
  // Equal values are not enough: an integer has to come back as an integer and a date as text.
  EXPECT_EQ(host::type_of(back), host::type_of(c.value));
}

// Numbers travel high byte first, negative ones in two's complement: -1000 is 65536 - 1000 = 64536
// = 0xFC18. A date is day, month and year minus 1900, so 1900 itself gives a zero byte.
const ValueCase kValueCases[] = {
    {"float 12.5", {TypeKind::Float, 0}, 12.5, {0x41, 0x48, 0x00, 0x00}},
    {"float 50", {TypeKind::Float, 0}, 50.0, {0x42, 0x48, 0x00, 0x00}},
    {"float 1", {TypeKind::Float, 0}, 1.0, {0x3F, 0x80, 0x00, 0x00}},
    {"float -100", {TypeKind::Float, 0}, -100.0, {0xC2, 0xC8, 0x00, 0x00}},
    {"float 1234.5", {TypeKind::Float, 0}, 1234.5, {0x44, 0x9A, 0x50, 0x00}},
    {"float 0", {TypeKind::Float, 0}, 0.0, {0x00, 0x00, 0x00, 0x00}},
    {"unsigned 1", {TypeKind::Unsigned, 1}, std::int32_t{5}, {0x05}},
    {"unsigned 2", {TypeKind::Unsigned, 2}, std::int32_t{1000}, {0x03, 0xE8}},
    {"unsigned 3", {TypeKind::Unsigned, 3}, std::int32_t{482}, {0x00, 0x01, 0xE2}},
    {"unsigned 3 max", {TypeKind::Unsigned, 3}, std::int32_t{16777215}, {0xFF, 0xFF, 0xFF}},
    {"unsigned 4", {TypeKind::Unsigned, 4}, std::int32_t{30000}, {0x00, 0x00, 0x75, 0x30}},
    {"integer 1 negative", {TypeKind::Integer, 1}, std::int32_t{-1}, {0xFF}},
    {"integer 2 negative", {TypeKind::Integer, 2}, std::int32_t{-1000}, {0xFC, 0x18}},
    {"integer 2 positive", {TypeKind::Integer, 2}, std::int32_t{9999}, {0x27, 0x0F}},
    {"enumerated", {TypeKind::Enumerated, 1}, std::int32_t{19}, {0x13}},
    {"enumerated 2", {TypeKind::Enumerated, 2}, std::int32_t{3600}, {0x0E, 0x10}},
    {"bit enumerated", {TypeKind::BitEnumerated, 1}, std::int32_t{0xC1}, {0xC1}},
    {"index", {TypeKind::Index, 1}, std::int32_t{147}, {0x93}},
    {"tag", {TypeKind::PackedAscii, 8}, host::WText(L"FT-101"), {0x19, 0x4B, 0x71, 0xC3, 0x18, 0x20}},
    {"date", {TypeKind::Date, 3}, host::WText(L"2024-06-15"), {0x0F, 0x06, 0x7C}},
    {"date 1900", {TypeKind::Date, 3}, host::WText(L"1900-01-01"), {0x01, 0x01, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Encodings, ValueBytes, ::testing::ValuesIn(kValueCases), [](const auto& info) {
  std::string name = info.param.what;
  // Test names allow no spaces or points, so "float 12.5" becomes float_12_5. Two descriptions
  // that differ only in such characters would collide.
  for (auto& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(PackedAscii, MessageOf32CharactersTakes24Bytes) {
  Bytes out;
  put_packed_ascii(out, "SIMULATED HART 5 FLOWMETER", 32);
  ASSERT_EQ(out.size(), 24u);
  // The text has 26 characters; the six spaces that pad it to 32 are dropped again on reading.
  EXPECT_EQ(get_packed_ascii(out, 32), "SIMULATED HART 5 FLOWMETER");
}

TEST(PackedAscii, UnpacksAllSixtyFourCodesInOrder) {
  // The 64 codes 0..63 packed in order, as a real device's message shows them.
  Bytes packed;
  // A shift register: each code enters at the low end, and bits counts those not yet written.
  // Codes 0 and 1 make 12 bits, giving 0x00 with 4 left; code 2 makes 10, giving 0x10 with 2 left;
  // code 3 makes 8, giving 0x83 with none left.
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned code = 0; code < 64; ++code) {
    acc = (acc << 6) | code;
    bits += 6;
    while (bits >= 8) {
      bits -= 8;
      packed.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  std::string expected;
  // Codes below 32 stand for '@' to '_', 0x40 higher; codes from 32 on are the ASCII characters
  // themselves.
  for (unsigned code = 0; code < 64; ++code) expected.push_back(static_cast<char>(code < 32 ? code + 0x40 : code));
  while (expected.back() == ' ') expected.pop_back();
  EXPECT_EQ(get_packed_ascii(packed, 64), expected);
  // Checks the packing loop above against fixed bytes, so that a mistake in it cannot agree with
  // one in the unpacking.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6), (Bytes{0x00, 0x10, 0x83, 0x10, 0x51, 0x87}));
}

TEST(PackedAscii, LowerCaseTravelsAsCapitals) {
  Bytes lower, upper;
  put_packed_ascii(lower, "ft-101", 8);
  put_packed_ascii(upper, "FT-101", 8);
  EXPECT_EQ(lower, upper);
}

// Code 0 is '@' and not a space, so a zero-filled field does not read as empty.
TEST(PackedAscii, AllZeroBytesReadAsAtSigns) { EXPECT_EQ(get_packed_ascii(Bytes(6, 0), 8), "@@@@@@@@"); }

// Text too long for its field is refused and not cut. Lower-case letters are turned into capitals,
// but '{' and a tab have no code. On reading, 8 characters need 6 bytes, so 5 are refused.
TEST(PackedAscii, RefusesWhatCannotTravel) {
  Bytes out;
  EXPECT_THROW(put_packed_ascii(out, "TOO LONG TAG", 8), EncodingError);
  EXPECT_THROW(put_packed_ascii(out, "A{B", 8), EncodingError);
  EXPECT_THROW(put_packed_ascii(out, "A\tB", 8), EncodingError);
  EXPECT_THROW(get_packed_ascii(Bytes(5, 0), 8), EncodingError);
}

TEST(Float, HartNotANumberDecodesAsNaN) {
  // The exponent bits are all ones and the fraction is not zero. NaN equals nothing, itself
  // included, so this case needs isnan() and could not be a row compared by value.
  EXPECT_TRUE(std::isnan(std::get<double>(decode_value(Bytes{0x7F, 0xA0, 0x00, 0x00}, {TypeKind::Float, 0}))));
}

struct RefusedCase {
  const char* what;
  VarType type;
  host::Variant value;
};

class RefusedValue : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedValue, IsNotEncoded) {
  Bytes out;
  EXPECT_THROW(encode_value(out, GetParam().type, GetParam().value), EncodingError) << GetParam().what;
}

// Several rows sit one step past a limit: 255 for one unsigned byte, 16777215 for three, -128 and
// 32767 for signed ones, and 1900 + 255 = 2155 for a year. A fraction is refused and not rounded,
// and 1e39 is beyond the largest float, about 3.4e38.
const RefusedCase kRefused[] = {
    {"unsigned too large", {TypeKind::Unsigned, 1}, std::int32_t{256}},
    {"unsigned negative", {TypeKind::Unsigned, 1}, std::int32_t{-1}},
    {"unsigned 3 too large", {TypeKind::Unsigned, 3}, std::int32_t{16777216}},
    {"integer below range", {TypeKind::Integer, 1}, std::int32_t{-129}},
    {"integer above range", {TypeKind::Integer, 2}, std::int32_t{32768}},
    {"fraction into integer", {TypeKind::Enumerated, 1}, 2.5},
    {"text into float", {TypeKind::Float, 0}, host::WText(L"fast")},
    {"empty into float", {TypeKind::Float, 0}, host::Variant{}},
    {"float overflow", {TypeKind::Float, 0}, 1e39},
    {"date form", {TypeKind::Date, 3}, host::WText(L"15.06.2024")},
    {"date month", {TypeKind::Date, 3}, host::WText(L"2024-13-01")},
    {"date year", {TypeKind::Date, 3}, host::WText(L"2156-01-01")},
    {"number into text", {TypeKind::PackedAscii, 8}, std::int32_t{3}},
};

INSTANTIATE_TEST_SUITE_P(Encodings, RefusedValue, ::testing::ValuesIn(kRefused));

// The conversion goes one way: "2.5" is accepted for a float, but a number is refused for a text
// type. 2.5 is 1.25 * 2, hence 0x40200000.
TEST(Numbers, TextThatReadsAsANumberIsTaken) {
  Bytes out;
  encode_value(out, {TypeKind::Float, 0}, host::WText(L"2.5"));
  EXPECT_EQ(out, (Bytes{0x40, 0x20, 0x00, 0x00}));
}

}  // namespace
}  // namespace hart
