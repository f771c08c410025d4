// The simulated flowmeter as a host sees it through the commands: identity, the moving process, writes
// with their checks, write protection, fixed current, trims, master reset, status, the parameter index map.
#include <cmath>

#include "hart/status.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Drives the simulated flowmeter with numbered commands and checks the response codes, the device
// status bits and the values that come back. Requests are built from the host's values and replies
// are decoded into those same values, so a test that reads something back first puts a different
// number there. Time moves when a test advances the simulated clock, which is how flow, totalizer
// and self test progress. Many cases depend on order: command 15 loads the present range before a
// write, and command 144 selects a parameter before 145 writes it.
TEST_F(SimTest, IdentifiesItselfAndIsThenAddressedByItsUniqueAddress) {
  EXPECT_EQ(rc(0), 0);
  EXPECT_EQ(number(L"manufacturer_id"), 126);
  EXPECT_EQ(number(L"device_type"), 82);
  EXPECT_EQ(number(L"device_id"), 0x123456);
  EXPECT_EQ(number(L"universal_revision"), 5);
  EXPECT_EQ(bench.channel->address(), Address::unique(126, 82, 0x123456));
  EXPECT_EQ(rc(13), 0);
  EXPECT_EQ(value(L"tag"), host::Variant(host::WText(L"FT-101")));
  EXPECT_EQ(value(L"date"), host::Variant(host::WText(L"2024-06-15")));
}

TEST_F(SimTest, AnswersOtherCommandsOnlyAtItsUniqueAddress) {
  InProcessLink& link = bench.link;
  // These frames go straight to the link, because the channel would fill in the address itself.
  // The first uses the polling address, the second a device id one higher than the real one.
  Frame short_frame{FrameType::Request, Address::polling(0), {}, 1, {}};
  EXPECT_FALSE(link.transact(short_frame).reply);
  Frame other{FrameType::Request, Address::unique(126, 82, 0x123457), {}, 1, {}};
  EXPECT_FALSE(link.transact(other).reply);
  Frame ours{FrameType::Request, Address::unique(126, 82, 0x123456), {}, 1, {}};
  EXPECT_TRUE(link.transact(ours).reply);
}

TEST_F(SimTest, CurrentPercentAndTotalizerFollowTheMovingFlow) {
  ASSERT_EQ(rc(15), 0);
  const double lrv = number(L"flow_lower_range_value"), urv = number(L"flow_upper_range_value");
  std::vector<double> flows;
  // Starts below zero so that a first reading of 0 would still pass the comparison.
  double total = -1;
  for (int step = 0; step < 4; ++step) {
    ASSERT_EQ(rc(3), 0);
    ASSERT_EQ(rc(2), 0);
    const double flow = number(L"flow_value"), percent = number(L"flow_percent_range");
    // With a range of 0 to 60, a flow of 30 is 50 percent, and the current is then 4 + 16 * 50 /
    // 100 = 12 mA.
    EXPECT_NEAR(percent, (flow - lrv) / (urv - lrv) * 100, 1e-3);
    EXPECT_NEAR(number(L"flow_analog_value"), 4 + 16 * percent / 100, 1e-3);
    EXPECT_GT(number(L"flow_totalisator"), total);  // a positive flow only adds
    total = number(L"flow_totalisator");
    flows.push_back(flow);
    later(10);
  }
  EXPECT_NE(flows.front(), flows.back());
}

TEST_F(SimTest, TotalizerCountsTheVolumeThatFlowed) {
  set(L"flow_damping_value", 0.01);  // the flow value then shows the flow as it is
  ASSERT_EQ(rc(34), 0);
  ASSERT_EQ(rc(3), 0);
  const double before = number(L"flow_totalisator");  // cubic metres
  later(1.0);
  ASSERT_EQ(rc(3), 0);
  const double flow = number(L"flow_value");  // cubic metres per hour, nearly constant over a second
  // A flow per hour divided by 3600 is the volume of one second: 36 cubic metres per hour adds
  // 0.01. The 5 percent margin allows for the flow changing within that second.
  EXPECT_NEAR(number(L"flow_totalisator") - before, flow / 3600, flow / 3600 * 0.05);
}

// Two devices whose clocks run alike, one barely damped and one damped by 100 s: over 10 s the flow
// swings by about 15 % of the range, the damped outputs by far less, and both totalizers count alike.
TEST(SimDamping, SlowsTheFlowValueAndOutputsButNotTheTotalizer) {
  struct Seen {
    double flow_change, current_change, total;
  };
  // Builds a new bench on each call, so both runs start from the same state and differ only in
  // damping.
  auto watch = [](double damping) {
    Bench bench;
    auto read = [&bench](int command) {
      EXPECT_TRUE(bench.channel->exchange(command, bench.values()).outcome.answered) << command;
    };
    auto number = [&bench](const wchar_t* name) { return host::to_double(bench.values().get(name)); };
    bench.values().set(L"flow_damping_value", damping);
    EXPECT_EQ(bench.channel->exchange(34, bench.values()).outcome.response_code, 0) << damping;
    read(3);
    const double flow = number(L"flow_value"), current = number(L"flow_analog_value");
    bench.clock->advance(sim::Seconds(10));
    read(3);
    // The flow and current are returned as changes over the ten seconds, the totalizer as its
    // final reading.
    return Seen{std::fabs(number(L"flow_value") - flow), std::fabs(number(L"flow_analog_value") - current),
                number(L"flow_totalisator")};
  };
  // The two dampings are the lowest and the highest the device takes.
  const Seen undamped = watch(0.01), damped = watch(100);
  EXPECT_GT(undamped.current_change, 1.0);  // mA: the swing is there to be damped
  EXPECT_LT(damped.flow_change, undamped.flow_change / 5);
  EXPECT_LT(damped.current_change, undamped.current_change / 5);
  // Equality up to rounding is expected because damping must not reach the totalizer at all.
  EXPECT_DOUBLE_EQ(damped.total, undamped.total);
}

TEST_F(SimTest, WrittenDampingReadsBackAndSetsConfigurationChanged) {
  set(L"flow_damping_value", 2.5);
  ASSERT_EQ(rc(34), 0);
  set(L"flow_damping_value", 0.0);
  // The host's copy was set to 0 just before, so a 2.5 found now can only have come from the
  // device.
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_damping_value"), 2.5);
  EXPECT_TRUE(static_cast<int>(number(L"device_status")) & kConfigChanged);
  // Command 38 clears the configuration changed bit, which the next reply must no longer show.
  ASSERT_EQ(rc(38), 0);
  EXPECT_FALSE(static_cast<int>(send(1).outcome.device_status) & kConfigChanged);
}

// One write and the code it must get. The values are laid over those read from the device, so a
// case names only what it changes.
struct WriteCase {
  const char* what;
  int command;
  std::vector<std::pair<const wchar_t*, host::Variant>> values;
  // Usually a refusal, but 14 is a warning and the write is then carried out.
  int expected;
};

class RejectedWrite : public SimTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RejectedWrite, AnswersTheListedCode) {
  // Loads the device's own range first, so the end of the range that a case leaves alone goes out
  // unchanged.
  ASSERT_EQ(rc(15), 0);
  for (const auto& [name, v] : GetParam().values) set(name, v);
  EXPECT_EQ(rc(GetParam().command), GetParam().expected) << GetParam().what;
}

// In the case answered with 12 the lower value, -110, is also above the upper, -500, yet 9 is not
// expected: a broken sensor limit takes precedence over the order of the two. The lower value is
// given as -110 to stay within its own limit, since both ends outside would answer 13. The warning
// case leaves a span of 60 - 59.5 = 0.5.
const WriteCase kWrites[] = {
    {"damping above its maximum", 34, {{L"flow_damping_value", 200.0}}, 3},
    {"damping below its minimum", 34, {{L"flow_damping_value", 0.001}}, 4},
    {"upper range value above the sensor limit", 35, {{L"flow_upper_range_value", 500.0}}, 11},
    {"upper range value below the sensor limit",
     35,
     {{L"flow_upper_range_value", -500.0}, {L"flow_lower_range_value", -110.0}},
     12},
    {"lower range value below the sensor limit", 35, {{L"flow_lower_range_value", -500.0}}, 10},
    {"lower range value above the upper", 35, {{L"flow_lower_range_value", 70.0}}, 9},
    {"both out of limits", 35, {{L"flow_upper_range_value", 500.0}, {L"flow_lower_range_value", -500.0}}, 13},
    {"span too small (a warning)", 35, {{L"flow_lower_range_value", 59.5}}, 14},
    {"unit not in the enumeration", 44, {{L"flow_units", std::int32_t{200}}}, 2},
    {"polling address above 15", 6, {{L"polling_address", std::int32_t{16}}}, 2},
    {"burst command not offered", 108, {{L"burst_command_number", std::int32_t{9}}}, 2},
    {"burst mode code not taken", 109, {{L"burst_mode_select", std::int32_t{250}}}, 2},
    {"one response preamble", 59, {{L"response_preambles", std::int32_t{1}}}, 4},
    {"sensor serial number without the service code", 49, {{L"flow_sensor_serial_number", std::int32_t{7}}}, 16},
};

// Each entry runs as a test with its own fixture, so a write that is carried out does not affect
// the next case.
INSTANTIATE_TEST_SUITE_P(Checks, RejectedWrite, ::testing::ValuesIn(kWrites));

TEST_F(SimTest, AFloatAtItsLimitIsTakenThoughItTravelsRounded) {
  // The nearest 32-bit float to 0.01 lies just under it, and a strict comparison with the limit
  // would answer 4. 100 is exact as a float and covers the other end.
  for (double damping : {0.01, 100.0}) {  // 0.01 arrives as 0.0099999998
    set(L"flow_damping_value", damping);
    EXPECT_EQ(rc(34), 0) << damping;
  }
}

TEST_F(SimTest, SpanTooSmallIsTakenWithAWarning) {
  ASSERT_EQ(rc(15), 0);
  set(L"flow_upper_range_value", 60.0);
  set(L"flow_lower_range_value", 59.5);
  Exchange ex = send(35);
  EXPECT_EQ(ex.outcome.response_code, 14);
  EXPECT_FALSE(ex.outcome.data.empty());  // a warning carries the reply data
  set(L"flow_lower_range_value", 0.0);
  // The host's lower value was put to 0 first, so reading 59.5 shows that the write was stored
  // despite the warning.
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_lower_range_value"), 59.5);
}

TEST_F(SimTest, NewFlowUnitConvertsTheRange) {
  ASSERT_EQ(rc(15), 0);
  ASSERT_EQ(number(L"flow_upper_range_value"), 60.0);  // cubic metres per hour
  set(L"flow_units", std::int32_t{24});                // litres per second
  ASSERT_EQ(rc(44), 0);
  ASSERT_EQ(rc(15), 0);
  // 60 cubic metres per hour is 60000 litres in 3600 seconds, about 16.667 litres per second.
  EXPECT_NEAR(number(L"flow_upper_range_value"), 60.0 / 3.6, 1e-4);
  ASSERT_EQ(rc(1), 0);
  EXPECT_EQ(number(L"flow_units"), 24);
}

TEST_F(SimTest, CustomerCodeProtectsUntilItIsEntered) {
  // Set on the device itself, not through a command, so the test starts out locked.
  bench.device().set(L"customer_code", std::int32_t{1234});
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"write_protect"), 1);
  set(L"flow_damping_value", 3.0);
  EXPECT_EQ(rc(34), 7);
  // Clearing the configuration changed bit counts as a write and is refused as well.
  EXPECT_EQ(rc(38), 7);
  set(L"variable_array_index", std::int32_t{114});  // code entry
  ASSERT_EQ(rc(144), 0);
  set(L"code_entry", std::int32_t{1234});
  // Command 145 writes to the index still held in the host's values, 114, which 144 has just read.
  ASSERT_EQ(rc(145), 0);
  // The same request that was refused with 7 above; only the entered code has changed.
  EXPECT_EQ(rc(34), 0);
  EXPECT_FALSE(bench.device().write_protected());
  set(L"code_entry", std::int32_t{-1});  // -1 locks again
  ASSERT_EQ(rc(145), 0);
  EXPECT_EQ(rc(34), 7);
}

TEST_F(SimTest, FixedCurrentModeEntersAndLeaves) {
  set(L"flow_analog_value", 4.0);
  Exchange ex = send(40);
  ASSERT_EQ(ex.outcome.response_code, 0);
  EXPECT_TRUE(ex.outcome.device_status & kCurrentFixed);
  EXPECT_EQ(number(L"flow_analog_value"), 4.0);  // the level echoed
  // The flow moves on during these 30 seconds, so a current still at 4 mA shows that it no longer
  // follows the flow.
  later(30);
  ASSERT_EQ(rc(2), 0);
  EXPECT_EQ(number(L"flow_analog_value"), 4.0);
  set(L"flow_analog_value", 0.0);  // 0 leaves fixed current mode
  ex = send(40);
  ASSERT_EQ(ex.outcome.response_code, 0);
  EXPECT_FALSE(ex.outcome.device_status & kCurrentFixed);
  EXPECT_FALSE(bench.device().fixed_current());
  set(L"flow_analog_value", 22.0);
  // Above the range the answer is 3 and below it 4, the same pair that damping gets for its
  // limits.
  EXPECT_EQ(rc(40), 3);
  set(L"flow_analog_value", 1.0);
  EXPECT_EQ(rc(40), 4);
}

TEST_F(SimTest, MultidropRefusesFixedCurrentAndTrims) {
  set(L"polling_address", std::int32_t{3});
  ASSERT_EQ(rc(6), 0);
  ASSERT_EQ(rc(2), 0);
  // With a polling address other than 0 the current is parked at 4 mA, so it can be neither fixed
  // nor trimmed.
  EXPECT_EQ(number(L"flow_analog_value"), 4.0);
  set(L"flow_analog_value", 12.0);
  EXPECT_EQ(rc(40), 11);
  EXPECT_EQ(rc(45), 11);
}

TEST_F(SimTest, TrimsNeedFixedCurrentMode) {
  set(L"flow_analog_value", 4.02);
  // Code 9 tells that the current is not fixed at the level this trim needs.
  EXPECT_EQ(rc(45), 9);
  set(L"flow_analog_value", 20.0);
  EXPECT_EQ(rc(46), 9);
  set(L"flow_analog_value", 4.0);
  ASSERT_EQ(rc(40), 0);
  set(L"flow_analog_value", 4.02);
  EXPECT_EQ(rc(45), 0);
  // The host sends the current it measured. 4.02 measured at a nominal 4 gives an offset of 4 -
  // 4.02 = -0.02.
  EXPECT_NEAR(bench.device().trim_offset(), -0.02, 1e-6);
  set(L"flow_analog_value", 6.0);
  // A measured value too far from the nominal level is refused: 6 as too high, 2 as too low.
  EXPECT_EQ(rc(45), 3);
  set(L"flow_analog_value", 2.0);
  EXPECT_EQ(rc(45), 4);
  set(L"flow_analog_value", 20.0);
  ASSERT_EQ(rc(40), 0);
  set(L"flow_analog_value", 19.9);
  EXPECT_EQ(rc(46), 0);
  // The upper trim works as a factor: 20 / 19.9 is about 1.005.
  EXPECT_NEAR(bench.device().trim_gain(), 20.0 / 19.9, 1e-6);
}

TEST_F(SimTest, MasterResetRestartsWithColdStartAndSelfTest) {
  // Takes up the power-up report, so that a cold start bit seen later must come from the reset.
  ASSERT_EQ(rc(1), 0);  // the cold start of power-up is reported once
  EXPECT_FALSE(send(1).outcome.device_status & kColdStart);
  set(L"flow_analog_value", 12.0);
  ASSERT_EQ(rc(40), 0);
  Exchange reset = send(42);
  ASSERT_EQ(reset.outcome.response_code, 0);
  EXPECT_FALSE(reset.outcome.device_status & kColdStart);  // the reply goes out before the restart
  Exchange after = send(48);
  EXPECT_EQ(after.outcome.response_code, 8);  // self test in progress
  EXPECT_TRUE(after.outcome.device_status & kColdStart);
  // Fixed current mode does not survive the restart.
  EXPECT_FALSE(after.outcome.device_status & kCurrentFixed);
  // Three simulated seconds are enough for the self test to end.
  later(3);
  EXPECT_EQ(rc(48), 0);
}

TEST_F(SimTest, AdditionalStatusReportsSimulationAndRaisesMoreStatus) {
  EXPECT_FALSE(send(48).outcome.device_status & kMoreStatus);
  EXPECT_EQ(number(L"xmtr_specific_status_0"), 0);
  set(L"variable_array_index", std::int32_t{23});  // current output simulation
  ASSERT_EQ(rc(144), 0);
  set(L"analog_simulation_select", std::int32_t{5});  // 12 mA
  ASSERT_EQ(rc(145), 0);
  Exchange ex = send(48);
  EXPECT_TRUE(ex.outcome.device_status & kMoreStatus);
  // Only this bit is compared, so other bits of the status byte may be set.
  EXPECT_EQ(static_cast<int>(number(L"xmtr_specific_status_0")) & 0x02, 0x02);
  ASSERT_EQ(rc(2), 0);
  EXPECT_EQ(number(L"flow_analog_value"), 12.0);
}

TEST_F(SimTest, ParameterIndexMapReadsAndWrites) {
  set(L"variable_array_index", std::int32_t{0});
  ASSERT_EQ(rc(144), 0);
  EXPECT_EQ(number(L"flow_unit_selected"), 19);
  EXPECT_GT(number(L"flow_value"), 0);
  set(L"variable_array_index", std::int32_t{20});  // damping, in seconds
  ASSERT_EQ(rc(144), 0);
  EXPECT_EQ(number(L"unit_sec"), 51);
  set(L"flow_damping_value", 4.5);
  ASSERT_EQ(rc(145), 0);
  // Written through the index map and read back with command 15: both reach the same damping.
  ASSERT_EQ(rc(15), 0);
  EXPECT_EQ(number(L"flow_damping_value"), 4.5);
}

TEST_F(SimTest, ParameterIndexMapRefusals) {
  set(L"variable_array_index", std::int32_t{6});  // no parameter
  Exchange ex = send(144);
  // An unknown index is refused with the status bytes alone, unlike a warning, which brings data.
  EXPECT_EQ(ex.outcome.response_code, 2);
  EXPECT_TRUE(ex.outcome.data.empty());
  set(L"variable_array_index", std::int32_t{0});
  ASSERT_EQ(rc(144), 0);
  EXPECT_EQ(rc(145), 16);  // the flow value is measured, not set
  set(L"variable_array_index", std::int32_t{20});
  ASSERT_EQ(rc(144), 0);
  set(L"unit_sec", std::int32_t{39});  // a unit the parameter is not shown in
  set(L"flow_damping_value", 4.5);
  EXPECT_EQ(rc(145), 2);
  set(L"unit_sec", std::int32_t{51});
  set(L"flow_damping_value", 500.0);
  // The limit is the one command 34 applies, with the same code for a value above the maximum.
  EXPECT_EQ(rc(145), 3);
}

TEST_F(SimTest, TotalizerResetThroughTheIndexMap) {
  later(60);
  ASSERT_EQ(rc(3), 0);
  EXPECT_GT(number(L"flow_totalisator"), 0);
  set(L"variable_array_index", std::int32_t{81});
  ASSERT_EQ(rc(144), 0);
  set(L"flow_totalizer_reset", std::int32_t{1});
  ASSERT_EQ(rc(145), 0);
  ASSERT_EQ(rc(3), 0);
  // A small bound instead of 0 leaves room for flow counted after the reset.
  EXPECT_LT(number(L"flow_totalisator"), 0.001);
}

TEST_F(SimTest, TagIdentifiesOnlyTheMatchingDevice) {
  set(L"tag", host::WText(L"FT-101"));
  EXPECT_EQ(rc(11), 0);
  set(L"tag", host::WText(L"FT-999"));
  // A device with another tag stays silent rather than answering an error.
  EXPECT_FALSE(send(11).outcome.answered);
}

// The alarm selection code of command 15 follows the alarm type written through the parameter index map.
TEST_F(SimTest, AlarmSelectionCodeFollowsTheAlarmType) {
  // Pairs of alarm type and expected code. The two numberings differ, as type 0 reads back as code
  // 1 and type 1 as code 0, so a type passed through unchanged would fail.
  const std::vector<std::pair<std::int32_t, double>> type_to_code = {{0, 1}, {1, 0}, {2, 253}, {3, 251}};
  for (const auto& [type, code] : type_to_code) {
    set(L"variable_array_index", std::int32_t{22});
    ASSERT_EQ(rc(144), 0);  // the member's unit travels with it
    set(L"flow_alarm_type", type);
    ASSERT_EQ(rc(145), 0) << "alarm type " << type;
    ASSERT_EQ(rc(15), 0);
    EXPECT_EQ(number(L"flow_alarm_select"), code) << "alarm type " << type;
  }
}

}  // namespace
}  // namespace simtest
