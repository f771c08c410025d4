/*
 * Checks that shifting 8, 16 and 32-bit integers keeps their type and drops the bits that leave
 * their width, and that other types are refused unless the count is 0. A table of cases drives one
 * parameterised test, which calls the left or right shift and compares the whole variant; a second
 * test walks through the failing inputs and checks the fields of the error thrown.
 */
#include "methods/binary_shift.h"

#include <gtest/gtest.h>

namespace {

using component::binary_shift::LShift;
using component::binary_shift::RShift;
using host::Variant;

struct ShiftCase {
  const char* what;
  Variant value;
  std::int32_t count;
  // Picks the function to call, not the final direction: a left shift of 8 by -3 goes right and
  // gives 1.
  bool left;
  Variant expected;
};

class BinaryShiftTest : public testing::TestWithParam<ShiftCase> {};

TEST_P(BinaryShiftTest, KeepsTypeAndWidth) {
  const auto& c = GetParam();
  Variant result = c.left ? LShift(c.value, c.count) : RShift(c.value, c.count);
  // Compared apart from the value, so a result of the wrong type is reported as such.
  EXPECT_EQ(result.index(), c.expected.index()) << c.what;
  EXPECT_EQ(result, c.expected) << c.what;
}

// The 16-bit value 0x4001 shifted left by 1 is 0x8002, which reads as -32766. Right shifts fill
// with zeros even for negative values: -1 is 0xFFFF in 16 bits, and by 4 that gives 0x0FFF, or
// 4095. INT32_MIN has no positive counterpart in 32 bits, so that count cannot simply be negated.
INSTANTIATE_TEST_SUITE_P(
    Shifts, BinaryShiftTest,
    testing::Values(
        ShiftCase{"16-bit bit 14 becomes the sign bit", Variant(std::int16_t{0x4001}), 1, true,
                  Variant(std::int16_t{-32766})},
        ShiftCase{"8-bit high bit is lost", Variant(std::uint8_t{0x81}), 1, true, Variant(std::uint8_t{0x02})},
        ShiftCase{"32-bit into the sign bit", Variant(std::int32_t{1}), 31, true, Variant(std::int32_t{INT32_MIN})},
        ShiftCase{"8-bit by its width", Variant(std::uint8_t{0xFF}), 8, true, Variant(std::uint8_t{0})},
        ShiftCase{"16-bit by 32", Variant(std::int16_t{1}), 32, true, Variant(std::int16_t{0})},
        ShiftCase{"32-bit by 32", Variant(std::int32_t{-1}), 32, true, Variant(std::int32_t{0})},
        ShiftCase{"16-bit right is logical", Variant(std::int16_t{-1}), 4, false, Variant(std::int16_t{4095})},
        ShiftCase{"16-bit right drops the remainder", Variant(std::int16_t{7}), 1, false, Variant(std::int16_t{3})},
        ShiftCase{"32-bit right is logical", Variant(std::int32_t{INT32_MIN}), 31, false, Variant(std::int32_t{1})},
        ShiftCase{"8-bit right", Variant(std::uint8_t{0x81}), 7, false, Variant(std::uint8_t{1})},
        ShiftCase{"negative count shifts the other way", Variant(std::int32_t{8}), -3, true, Variant(std::int32_t{1})},
        ShiftCase{"negative right count shifts left", Variant(std::uint8_t{1}), -2, false, Variant(std::uint8_t{4})},
        ShiftCase{"smallest count does not overflow", Variant(std::int32_t{-1}), INT32_MIN, true,
                  Variant(std::int32_t{0})},
        ShiftCase{"count 0 returns a text unchanged", Variant(host::WText(L"x")), 0, true, Variant(host::WText(L"x"))},
        ShiftCase{"count 0 returns a double unchanged", Variant(2.5), 0, false, Variant(2.5)}));

TEST(BinaryShiftErrors, OtherTypesFailWithWrongDataType) {
  struct Case {
    Variant value;
    std::int32_t count;
    bool left;
    const wchar_t* source;
  };
  const Case cases[] = {
      {Variant(host::WText(L"1")), 1, true, L"BinaryShift.LShift"},
      {Variant(1.0), 1, false, L"BinaryShift.RShift"},
      {Variant(host::Empty{}), 1, true, L"BinaryShift.LShift"},
      // A negative count hands the value to the other operation, which names itself.
      {Variant(1.0), -1, true, L"BinaryShift.RShift"},
  };
  for (const auto& c : cases) {
    try {
      c.left ? LShift(c.value, c.count) : RShift(c.value, c.count);
      // Reached only if the call returned; it does not end the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "no error";
    } catch (const host::HostError& e) {
      EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80070057u));
      EXPECT_EQ(e.source(), c.source);
      EXPECT_EQ(e.description(), L"wrong data type");
    }
  }
}

}  // namespace
