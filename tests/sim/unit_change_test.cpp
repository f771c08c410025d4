// The simulated flowmeter keeps every value's quantity when a unit changes: flow values on a new flow unit,
// volumes on a new volume unit, the tube diameter on a new length unit, and the gallon- and barrel-based
// values on a new barrel kind.
#include <cmath>

#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

constexpr double kUsGallon = 3.785411784, kImperialGallon = 4.54609;
constexpr double kCubicMetrePerHour = 1000.0 / 3600;  // litres per second

// Unit selections in the parameter index map.
struct Selection {
  int index;
  const wchar_t* name;
};
constexpr Selection kFlowUnits{2, L"flow_units"}, kVolumeUnits{3, L"pulse_output_units"},
    kBarrelKind{4, L"us_conversion_code"}, kLengthUnits{5, L"length_units"};

struct UnitChange {
  const char* what;
  std::vector<std::pair<Selection, std::int32_t>> before;  // selections made first
  Selection selection;
  std::int32_t code;
  std::vector<std::pair<const wchar_t*, double>> factors;  // value after = value before * factor
};

const UnitChange kChanges[] = {
    {"flow unit Cum/h to gal/min (US)",
     {},
     kFlowUnits,
     16,
     {{L"flow_upper_range_value", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"flow_range2_value", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"flow_upper_sensor_limit", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"flow_minimum_span", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"low_flow_cutoff", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"relais2_switch_off_point", kCubicMetrePerHour / (kUsGallon / 60)},
      {L"pulse_scaling", 1},
      {L"flow_tube_diameter", 1}}},
    {"volume unit Cum to L",
     {},
     kVolumeUnits,
     41,
     {{L"pulse_scaling", 1000},
      {L"batch_qty", 1000},
      {L"coarse_qty", 1000},
      {L"comp_qty", 1000},
      {L"flow_upper_range_value", 1}}},
    {"volume unit Cum to bbl (US 42.0)", {}, kVolumeUnits, 46, {{L"batch_qty", 1000 / (42 * kUsGallon)}}},
    {"length unit mm to in", {}, kLengthUnits, 47, {{L"flow_tube_diameter", 1 / 25.4}, {L"flow_range1_value", 1}}},
    {"barrel kind US 42.0 to US 31.0 with barrel units",
     {{kFlowUnits, 135}, {kVolumeUnits, 46}},
     kBarrelKind,
     0,
     {{L"flow_range1_value", 42.0 / 31.0},
      {L"flow_lower_sensor_limit", 42.0 / 31.0},
      {L"frequency_upper_range_limit", 42.0 / 31.0},
      {L"pulse_scaling", 42.0 / 31.0},
      {L"comp_qty", 42.0 / 31.0},
      {L"flow_tube_diameter", 1}}},
    {"barrel kind US 42.0 to imperial 36.0 with gallon flow, metric volume",
     {{kFlowUnits, 16}},
     kBarrelKind,
     4,
     {{L"flow_range1_value", kUsGallon / kImperialGallon}, {L"pulse_scaling", 1}}},
    {"barrel kind with metric units changes nothing",
     {},
     kBarrelKind,
     5,
     {{L"flow_range1_value", 1}, {L"low_flow_cutoff", 1}, {L"batch_qty", 1}}},
};

class UnitChangeTest : public SimTest, public ::testing::WithParamInterface<UnitChange> {};

TEST_P(UnitChangeTest, KeepsTheQuantityOfEveryValueInThatUnit) {
  const UnitChange& c = GetParam();
  for (const auto& [selection, code] : c.before) ASSERT_EQ(write_member(selection.index, selection.name, code), 0);
  std::vector<double> before;
  for (const auto& [name, factor] : c.factors) before.push_back(held(name));
  ASSERT_EQ(write_member(c.selection.index, c.selection.name, c.code), 0) << c.what;
  EXPECT_EQ(held(c.selection.name), c.code);
  for (std::size_t i = 0; i < c.factors.size(); ++i) {
    const auto& [name, factor] = c.factors[i];
    EXPECT_NEAR(held(name), before[i] * factor, std::fabs(before[i] * factor) * 1e-9) << c.what << ": " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, UnitChangeTest, ::testing::ValuesIn(kChanges));

// A unit the device does not offer is refused before anything is converted.
TEST_F(SimTest, UnitNotOfferedIsRefusedAndConvertsNothing) {
  const double urv = held(L"flow_upper_range_value"), pulse = held(L"pulse_scaling");
  set(L"flow_units", std::int32_t{41});  // litres: a volume unit
  EXPECT_EQ(rc(44), 2);
  EXPECT_EQ(write_member(kVolumeUnits.index, kVolumeUnits.name, std::int32_t{19}), 2);  // Cum/h: a flow unit
  EXPECT_EQ(held(L"flow_upper_range_value"), urv);
  EXPECT_EQ(held(L"pulse_scaling"), pulse);
  EXPECT_EQ(held(L"flow_units"), 19);
  EXPECT_EQ(held(L"pulse_output_units"), 43);
}

// The host reads the converted values back in the new unit, through the commands it reads them with.
TEST_F(SimTest, ConvertedValuesReadBackInTheNewUnit) {
  ASSERT_EQ(write_member(kFlowUnits.index, kFlowUnits.name, std::int32_t{24}), 0);  // L/s
  ASSERT_EQ(rc(14), 0);
  EXPECT_NEAR(number(L"flow_upper_sensor_limit"), 120 / 3.6, 1e-4);
  EXPECT_NEAR(number(L"flow_minimum_span"), 1.2 / 3.6, 1e-6);
  ASSERT_EQ(write_member(kLengthUnits.index, kLengthUnits.name, std::int32_t{47}), 0);  // in
  set(L"variable_array_index", std::int32_t{147});
  ASSERT_EQ(rc(144), 0);
  EXPECT_EQ(number(L"length_unit_selected"), 47);
  EXPECT_NEAR(number(L"flow_tube_diameter"), 50 / 25.4, 1e-5);
}

}  // namespace
}  // namespace simtest
