// The simulated flowmeter measures a flow of its own: the range only places it on the outputs, the unit only
// changes its number, the totalizer counts it whatever either says.
#include <cmath>

#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

double number_in(Bench& bench, const wchar_t* name) { return host::to_double(bench.values().get(name)); }

void send(Bench& bench, int command) {
  Exchange ex = bench.channel->exchange(command, bench.values());
  ASSERT_TRUE(ex.outcome.answered) << command;
  ASSERT_EQ(ex.outcome.response_code, 0) << command;
}

// Three devices whose clocks run alike: the factory's (0 to 60 Cum/h), one ranged 60 to 120 Cum/h and one
// showing litres per second. Each sees the same flow at the same moment.
TEST(SimProcess, FlowIsTheSameWhateverTheRangeOrTheUnit) {
  Bench factory, ranged, litres;
  ranged.values().set(L"flow_units", std::int32_t{19});
  ranged.values().set(L"flow_upper_range_value", 120.0);
  ranged.values().set(L"flow_lower_range_value", 60.0);
  send(ranged, 35);
  litres.values().set(L"flow_units", std::int32_t{24});
  send(litres, 44);

  double low = 1e9, high = -1e9;
  for (int step = 0; step < 40; ++step) {
    for (Bench* bench : {&factory, &ranged, &litres}) {
      bench->clock->advance(sim::Seconds(7));
      send(*bench, 3);
      send(*bench, 2);
    }
    const double flow = number_in(factory, L"flow_value");
    low = std::min(low, flow);
    high = std::max(high, flow);
    EXPECT_NEAR(number_in(ranged, L"flow_value"), flow, 1e-4) << "step " << step;
    EXPECT_NEAR(number_in(litres, L"flow_value") * 3.6, flow, 1e-4) << "step " << step;
    EXPECT_NEAR(number_in(ranged, L"flow_percent_range"), (flow - 60) / 60 * 100, 1e-3) << "step " << step;
    EXPECT_NEAR(number_in(factory, L"flow_percent_range"), flow / 60 * 100, 1e-3) << "step " << step;
  }
  // A slow swing with ripple, well inside the sensor's 120 Cum/h.
  EXPECT_LT(low, 15);
  EXPECT_GT(high, 40);
  EXPECT_GE(low, 3 - 1e-3);
  EXPECT_LE(high, 51 + 1e-3);
  // The totalizers count the same volume (in Cum, the volume unit of all three).
  EXPECT_NEAR(number_in(ranged, L"flow_totalisator"), number_in(factory, L"flow_totalisator"), 1e-2);
  EXPECT_NEAR(number_in(litres, L"flow_totalisator"), number_in(factory, L"flow_totalisator"), 1e-2);
}

TEST_F(SimTest, NewRangeLeavesTheFlowValueAndMovesPercentAndCurrent) {
  ASSERT_EQ(rc(3), 0);
  const double flow = number(L"flow_value");
  set(L"flow_upper_range_value", 100.0);
  set(L"flow_lower_range_value", 0.0);
  ASSERT_EQ(rc(35), 0);
  ASSERT_EQ(rc(3), 0);
  ASSERT_EQ(rc(2), 0);
  EXPECT_NEAR(number(L"flow_value"), flow, 1e-5);
  EXPECT_NEAR(number(L"flow_percent_range"), flow, 1e-3);  // of 0 to 100
  EXPECT_NEAR(number(L"flow_analog_value"), 4 + 16 * flow / 100, 1e-3);
}

TEST_F(SimTest, NewUnitChangesTheFlowValueAndTotalizerByTheUnitFactorOnly) {
  ASSERT_EQ(rc(3), 0);
  const double flow = number(L"flow_value"), total = number(L"flow_totalisator");
  set(L"flow_units", std::int32_t{17});  // L/min
  ASSERT_EQ(rc(44), 0);
  ASSERT_EQ(rc(3), 0);
  EXPECT_NEAR(number(L"flow_value"), flow * 1000 / 60, flow * 1e-5);
  EXPECT_NEAR(number(L"flow_totalisator"), total, total * 1e-6);
  ASSERT_EQ(write_member(3, L"pulse_output_units", std::int32_t{236}), 0);  // hL
  ASSERT_EQ(rc(3), 0);
  EXPECT_NEAR(number(L"flow_totalisator"), total * 10, total * 1e-5);
}

// A cut-off above the whole swing shows no flow and counts none.
TEST_F(SimTest, LowFlowCutoffAboveTheFlowStopsValueAndTotalizer) {
  ASSERT_EQ(write_member(128, L"low_flow_cutoff", 55.0), 0);
  ASSERT_EQ(rc(3), 0);
  const double total = number(L"flow_totalisator");
  later(60);
  ASSERT_EQ(rc(3), 0);
  EXPECT_EQ(number(L"flow_value"), 0);
  EXPECT_EQ(number(L"flow_totalisator"), total);
}

}  // namespace
}  // namespace simtest
