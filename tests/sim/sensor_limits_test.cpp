// The simulated flowmeter holds its ranges within what its sensor measures (-120 to 120 Cum/h, a span of at
// least 1.2 Cum/h) and refuses other values with the codes its commands list: command 35 with 9 to 13 (and
// 14 as a warning for a small span), command 145 with 3 and 4.
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

constexpr std::int32_t kCubicMetresPerHour = 19, kLitresPerSecond = 24;

struct RangeWrite {
  const char* what;
  std::int32_t unit;  // the unit the range values are sent in
  double upper, lower;
  int expected;
  double held_upper, held_lower;  // in Cum/h, the device's unit
};

const RangeWrite kRangeWrites[] = {
    {"within the limits", kCubicMetresPerHour, 100, 0, 0, 100, 0},
    {"up to the upper sensor limit", kCubicMetresPerHour, 120, 60, 0, 120, 60},
    {"down to the lower sensor limit", kCubicMetresPerHour, 60, -120, 0, 60, -120},
    {"in another unit, converted", kLitresPerSecond, 30, 0, 0, 108, 0},
    {"span below the minimum (a warning)", kCubicMetresPerHour, 60, 59.5, 14, 60, 59.5},
    {"upper range value far too high", kCubicMetresPerHour, 1e9, 0, 11, 60, 0},
    {"upper range value just above the limit", kCubicMetresPerHour, 120.5, 0, 11, 60, 0},
    {"upper range value above the limit only in the unit sent", kLitresPerSecond, 60, 0, 11, 60, 0},
    {"upper range value of 0", kCubicMetresPerHour, 0, 0, 12, 60, 0},
    {"upper range value below the lower sensor limit", kCubicMetresPerHour, -125, -110, 12, 60, 0},
    {"lower range value below the lower sensor limit", kCubicMetresPerHour, 60, -500, 10, 60, 0},
    {"lower range value above the upper sensor limit", kCubicMetresPerHour, 60, 121, 9, 60, 0},
    {"lower range value above the upper range value", kCubicMetresPerHour, 60, 70, 9, 60, 0},
    {"both out of limits", kCubicMetresPerHour, 500, -500, 13, 60, 0},
    {"both above the upper sensor limit", kCubicMetresPerHour, 130, 125, 13, 60, 0},
};

class RangeWriteTest : public SimTest, public ::testing::WithParamInterface<RangeWrite> {};

TEST_P(RangeWriteTest, AnswersTheCodeAndHoldsTheRange) {
  const RangeWrite& c = GetParam();
  set(L"flow_units", c.unit);
  set(L"flow_upper_range_value", c.upper);
  set(L"flow_lower_range_value", c.lower);
  EXPECT_EQ(rc(35), c.expected) << c.what;
  EXPECT_NEAR(held(L"flow_upper_range_value"), c.held_upper, 1e-4) << c.what;
  EXPECT_NEAR(held(L"flow_lower_range_value"), c.held_lower, 1e-4) << c.what;
  EXPECT_EQ(held(L"flow_range1_value"), held(L"flow_upper_range_value")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Command35, RangeWriteTest, ::testing::ValuesIn(kRangeWrites));

struct MemberWrite {
  const char* what;
  std::int32_t flow_unit;  // selected first
  int index;
  const wchar_t* name;
  double value;
  int expected;
  double held;  // in the flow unit selected
};

const MemberWrite kMemberWrites[] = {
    {"range 1 within the limits", kCubicMetresPerHour, 16, L"flow_range1_value", 100, 0, 100},
    {"range 1 at the upper sensor limit", kCubicMetresPerHour, 16, L"flow_range1_value", 120, 0, 120},
    {"range 1 far too high", kCubicMetresPerHour, 16, L"flow_range1_value", 1e9, 3, 60},
    {"range 1 just above the limit", kCubicMetresPerHour, 16, L"flow_range1_value", 120.5, 3, 60},
    {"range 1 of 0", kCubicMetresPerHour, 16, L"flow_range1_value", 0, 4, 60},
    {"range 1 closer than the minimum span", kCubicMetresPerHour, 16, L"flow_range1_value", 1.0, 4, 60},
    {"range 1 above the limit in litres per second", kLitresPerSecond, 16, L"flow_range1_value", 40, 3, 60 / 3.6},
    {"range 1 within the limit in litres per second", kLitresPerSecond, 16, L"flow_range1_value", 30, 0, 30},
    {"range 2 within the limits", kCubicMetresPerHour, 18, L"flow_range2_value", 90, 0, 90},
    {"range 2 too high", kCubicMetresPerHour, 18, L"flow_range2_value", 130, 3, 30},
    {"range 2 of 0", kCubicMetresPerHour, 18, L"flow_range2_value", 0, 4, 30},
    {"frequency output's range too high", kCubicMetresPerHour, 36, L"frequency_upper_range_limit", 150, 3, 60},
    {"frequency output's range of 0", kCubicMetresPerHour, 36, L"frequency_upper_range_limit", 0, 4, 60},
    {"switch point above the limit", kCubicMetresPerHour, 49, L"relais1_switch_on_point", 200, 3, 50},
    {"switch point within the limits", kCubicMetresPerHour, 52, L"relais2_switch_on_point", 110, 0, 110},
    {"low flow cut-off above the limit", kCubicMetresPerHour, 128, L"low_flow_cutoff", 150, 3, 0.3},
};

class MemberWriteTest : public SimTest, public ::testing::WithParamInterface<MemberWrite> {};

TEST_P(MemberWriteTest, AnswersTheCodeAndHoldsTheValue) {
  const MemberWrite& c = GetParam();
  if (c.flow_unit != kCubicMetresPerHour) {
    ASSERT_EQ(write_member(2, L"flow_units", c.flow_unit), 0);
  }
  EXPECT_EQ(write_member(c.index, c.name, c.value), c.expected) << c.what;
  EXPECT_NEAR(held(c.name), c.held, 1e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Command145, MemberWriteTest, ::testing::ValuesIn(kMemberWrites));

// Range 1 is the upper range value: a refused range 1 leaves the current output's range as it was, an
// accepted one moves it.
TEST_F(SimTest, RangeOneWrittenThroughTheIndexMapIsTheUpperRangeValue) {
  ASSERT_EQ(write_member(16, L"flow_range1_value", 1e9), 3);
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_upper_range_value"), 60);
  ASSERT_EQ(write_member(16, L"flow_range1_value", 90.0), 0);
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_upper_range_value"), 90);
}

// A span far below the minimum is taken with a warning; the percent of range and the frequency that follows
// it saturate instead of growing past what a float carries.
TEST_F(SimTest, ATinySpanSaturatesThePercentOfRange) {
  set(L"flow_units", kCubicMetresPerHour);
  set(L"flow_upper_range_value", 2.35e-38);
  set(L"flow_lower_range_value", 0.0);
  ASSERT_EQ(rc(35), 14);
  EXPECT_EQ(held(L"flow_percent_range"), 1000.0);
  EXPECT_LE(held(L"flow_digital_value"), 10 * held(L"frequency_full_scale_value"));
}

}  // namespace
}  // namespace simtest
