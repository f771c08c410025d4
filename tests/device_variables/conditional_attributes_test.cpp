// Attributes computed from other variables' current values: the service level of the sensor data, the
// simulation currents, the line size in its unit, the sampling-rate maximum, the totalizer label and the
// relay and auxiliary-input functions.
#include "tests/device_variables/device_variables.h"

namespace device_variables {
namespace {

using qirtest::TestHost;
using qirtest::utf8;

// The variables whose write permission hangs on code_entry. ServiceLevel goes through the whole
// list for each code.
const std::wstring kSensorData[] = {
    L"flow_sensor_serial_number", L"sensor_calf_positive", L"sensor_calf_negative", L"sensor_pipe_zero",
    L"flow_tube_diameter",        L"max_sampling_rate",    L"act_sampling_rate",    L"sensor_empty_pipe_electrode",
};

// The code as a Variant, so that its type is part of the case, and whether the sensor data may
// then be written.
struct CodeCase {
  Variant code;
  bool writable;
};

// GoogleTest finds this function by the type of its argument and uses it to show the case in a
// failure, where it would otherwise print raw bytes.
void PrintTo(const CodeCase& c, std::ostream* out) {
  *out << "code_entry " << describe({{L"code_entry", c.code}}) << (c.writable ? " unlocks" : " locks");
}

// Only the service code unlocks, whatever width the host holds it in.
const CodeCase kCodes[] = {
    {i2(3071), true}, {i4(3071), true},  {r8(3071.0), true}, {i2(-1), false},
    {i2(0), false},   {i2(9999), false}, {i2(3070), false},  {empty(), false},
};

// GoogleTest makes a new fixture for each case, so each code meets a host that no earlier code has
// touched.
class ServiceLevel : public ::testing::TestWithParam<CodeCase> {
 protected:
  TestHost host;
};

TEST_P(ServiceLevel, DecidesTheHandlingOfEverySensorVariable) {
  host.set_value(L"code_entry", GetParam().code);
  for (const auto& name : kSensorData) {
    SCOPED_TRACE(utf8(name));
    const json variable = host.compute(name);
    // Reading is allowed at either level; only the write permission moves. 3071 gives true for
    // writable as i2, i4 or r8, while 3070 and an empty code give false.
    EXPECT_EQ(variable["handling"]["readable"], true);
    EXPECT_EQ(variable["handling"]["writable"], GetParam().writable);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, ServiceLevel, ::testing::ValuesIn(kCodes));

// Locking again takes the write permission away from an object that had it: both flags are cleared
// before the code is read, then the flags of the level are set.
TEST(ServiceLevelOrder, ClearsBothFlagsThenReadsTheCode) {
  TestHost host;
  host.set_value(L"code_entry", i2(3071));
  EXPECT_EQ(host.compute(L"sensor_pipe_zero")["handling"]["writable"], true);
  // trace runs the given call and returns what the component did on the host meanwhile. The list
  // is then cut down to the flag changes and the reads of other variables, which keeps their
  // order.
  auto unlocked = host.trace([&] { compute_attributes(host, L"sensor_pipe_zero"); }, L"sensor_pipe_zero");
  EXPECT_EQ(calls_starting(unlocked, {"IVariable.Handling", "IItemRef.Set"}),
            (std::vector<std::string>{"IVariable.Handling(0, false)", "IVariable.Handling(1, false)",
                                      reference_to("code_entry"), "IVariable.Handling(1, true)",
                                      "IVariable.Handling(0, true)"}));

  // The same host is used on purpose: its object is writable from the step before, so a component
  // that only ever set flags and never cleared them would leave it writable.
  host.set_value(L"code_entry", i2(-1));
  const json locked = host.compute(L"sensor_pipe_zero");
  EXPECT_EQ(locked["handling"]["writable"], false);
  EXPECT_EQ(locked["handling"]["readable"], true);
}

TEST(ServiceLevelOrder, CodeEntryItselfKeepsTheHostsHandling) {
  TestHost host;
  auto calls = host.trace([&] { compute_attributes(host, L"code_entry"); }, L"code_entry");
  // No call at all, not even one that sets the flags to what they were. The variable that decides
  // over the others is not bound to its own value.
  EXPECT_TRUE(calls_starting(calls, {"IVariable.Handling"}).empty());
}

// A value of current_range and the entries that analog_simulation_select must then offer, in
// order.
struct SpanCase {
  Variant span;
  std::vector<int> entries;
};

void PrintTo(const SpanCase& c, std::ostream* out) { *out << describe({{L"current_range", c.span}}); }

// 0, 2, 3, 5 and 6 are offered in each case. A span of 3 adds 7 and a span of 1 adds 8; 0, 2 and
// an empty value add nothing. 3 as r8 counts the same as 3 as i1.
const SpanCase kSpans[] = {
    {empty(), {0, 2, 3, 5, 6}},  {i1(0), {0, 2, 3, 5, 6}},      {i1(2), {0, 2, 3, 5, 6}},
    {i1(3), {0, 2, 3, 5, 6, 7}}, {r8(3.0), {0, 2, 3, 5, 6, 7}}, {i1(1), {0, 2, 3, 5, 6, 8}},
};

class SimulationCurrents : public ::testing::TestWithParam<SpanCase> {
 protected:
  TestHost host;
};

TEST_P(SimulationCurrents, FollowTheCurrentSpan) {
  host.set_value(L"current_range", GetParam().span);
  const json variable = host.compute(L"analog_simulation_select");
  EXPECT_EQ(entry_values(variable), GetParam().entries);
  // The upper limit of the enumeration stays at 15 whichever entries are on offer, so it cannot be
  // worked out from the last entry.
  EXPECT_EQ(variable["type"]["max_enum_value"], 15);
}

INSTANTIATE_TEST_SUITE_P(Spans, SimulationCurrents, ::testing::ValuesIn(kSpans));

TEST(SimulationCurrentsOrder, TheSpanIsReadBeforeEachOfTheTwoEntries) {
  TestHost host;
  host.set_value(L"current_range", i1(3));
  auto calls = host.trace([&] { compute_attributes(host, L"analog_simulation_select"); }, L"analog_simulation_select");
  // With a span of 3 the first read leads to entry 7. The second read is for entry 8, which does
  // not apply, so the trace ends with a read and no add.
  EXPECT_EQ(entries_and_reads(calls), (std::vector<std::string>{"add 0", "add 2", "add 3", "add 5", "add 6",
                                                                "read current_range", "add 7", "read current_range"}));
}

// The limits are whole JSON objects, so the type of the limit (vt) is compared along with its
// number.
struct LengthCase {
  Variant unit;
  std::string display;
  std::string edit;
  json min;
  json max;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << describe({{L"length_units", c.unit}}); }

// 49, as i1 or r8, gives whole-number formats and limits of 2 and 2000. 47 and an empty unit both
// give four decimals and 0.08333 to 78. In that second group the minimum is an r8 but the maximum
// an i2, and the test holds the component to that.
const LengthCase kLengths[] = {
    {i1(49), ".0f", "4.0f", {{"index", 0}, {"value", 2}, {"vt", "i2"}}, {{"index", 0}, {"value", 2000}, {"vt", "i2"}}},
    {r8(49.0),
     ".0f",
     "4.0f",
     {{"index", 0}, {"value", 2}, {"vt", "i2"}},
     {{"index", 0}, {"value", 2000}, {"vt", "i2"}}},
    {i1(47),
     ".4f",
     "7.4f",
     {{"index", 0}, {"value", 0.08333}, {"vt", "r8"}},
     {{"index", 0}, {"value", 78}, {"vt", "i2"}}},
    {empty(),
     ".4f",
     "7.4f",
     {{"index", 0}, {"value", 0.08333}, {"vt", "r8"}},
     {{"index", 0}, {"value", 78}, {"vt", "i2"}}},
};

class LineSize : public ::testing::TestWithParam<LengthCase> {
 protected:
  TestHost host;
};

TEST_P(LineSize, FormatsAndLimitsFollowTheLengthUnit) {
  const LengthCase& c = GetParam();
  host.set_value(L"length_units", c.unit);
  const json type = host.compute(L"flow_tube_diameter")["type"];
  EXPECT_EQ(type["display_format"], c.display);
  EXPECT_EQ(type["edit_format"], c.edit);
  // The array has a single element, so a second limit left over from another unit would fail the
  // comparison.
  EXPECT_EQ(type["min"], json::array({c.min}));
  EXPECT_EQ(type["max"], json::array({c.max}));
}

INSTANTIATE_TEST_SUITE_P(Units, LineSize, ::testing::ValuesIn(kLengths));

TEST(LineSizeOrder, TheUnitIsReadBeforeEachAttribute) {
  TestHost host;
  host.set_value(L"length_units", i1(49));
  auto calls = host.trace([&] { compute_attributes(host, L"flow_tube_diameter"); }, L"flow_tube_diameter");
  const std::string read = reference_to("length_units");
  // Both formats are first set to a general one, then length_units is read afresh before each of
  // the four attributes. The calls for the two limits are taken from the trace itself, so this
  // test fixes their place and number only; LineSize checks what they hold. at(0) throws if such a
  // call is missing.
  EXPECT_EQ(
      calls_starting(calls, {"IVariableType.DisplayFormat", "IVariableType.EditFormat", "IVariableType.MinValue",
                             "IVariableType.MaxValue", read}),
      (std::vector<std::string>{"IVariableType.DisplayFormat(\"%G\")", "IVariableType.EditFormat(\"%G\")", read,
                                "IVariableType.DisplayFormat(\".0f\")", read, "IVariableType.EditFormat(\"4.0f\")",
                                read, calls_starting(calls, {"IVariableType.MinValue"}).at(0), read,
                                calls_starting(calls, {"IVariableType.MaxValue"}).at(0)}));
}

// A value of max_sampling_rate and the maximum act_sampling_rate must then show, type included.
struct RateCase {
  Variant maximum;
  json max;
};

void PrintTo(const RateCase& c, std::ostream* out) { *out << describe({{L"max_sampling_rate", c.maximum}}); }

// The sensor's maximum is passed on exactly as the host holds it.
const RateCase kRates[] = {
    {i2(50), {{"index", 0}, {"value", 50}, {"vt", "i2"}}},
    {r8(12.5), {{"index", 0}, {"value", 12.5}, {"vt", "r8"}}},
    {empty(), {{"index", 0}, {"value", nullptr}, {"vt", "empty"}}},
};

class SamplingRate : public ::testing::TestWithParam<RateCase> {
 protected:
  TestHost host;
};

TEST_P(SamplingRate, MaximumIsTheSensorsMaximum) {
  host.set_value(L"max_sampling_rate", GetParam().maximum);
  const json type = host.compute(L"act_sampling_rate")["type"];
  // An empty maximum is handed on as well: the limit is still there, with a null value and the
  // type empty. 12.5 stays an r8 and is not rounded.
  EXPECT_EQ(type["max"], json::array({GetParam().max}));
  // The minimum and both formats are fixed and do not follow the sensor, so they are the same for
  // each case.
  EXPECT_EQ(type["min"], json::array({{{"index", 0}, {"value", 1}, {"vt", "i2"}}}));
  EXPECT_EQ(type["display_format"], ".1f");
  EXPECT_EQ(type["edit_format"], "4.1f");
}

INSTANTIATE_TEST_SUITE_P(Maxima, SamplingRate, ::testing::ValuesIn(kRates));

TEST(TotalizerLabel, ShowsAnOverflow) {
  // Anything but zero counts as an overflow, negative numbers too: 1, 500 and -1 give "Tot >". An
  // empty value and 0.0 are treated like 0.
  const std::pair<Variant, std::string> cases[] = {
      {empty(), "Tot"}, {i2(0), "Tot"}, {i2(1), "Tot >"}, {i2(500), "Tot >"}, {i2(-1), "Tot >"}, {r8(0.0), "Tot"},
  };
  for (const auto& [overflow, label] : cases) {
    SCOPED_TRACE(describe({{L"totalizer_overflow", overflow}}));
    // Made inside the loop so that each case starts with a new host and a label set for the case
    // before cannot be taken for this one.
    TestHost host;
    host.set_value(L"totalizer_overflow", overflow);
    EXPECT_EQ(host.compute(L"flow_totalisator")["label"], label);
  }
}

TEST(TotalizerLabel, EmptyLabelFirstThenTheChosenOne) {
  TestHost host;
  host.set_value(L"totalizer_overflow", i2(3));
  auto calls = host.trace([&] { compute_attributes(host, L"flow_totalisator"); }, L"flow_totalisator");
  // The label is cleared before totalizer_overflow is read and gets its text only afterwards, so
  // exactly two label calls are expected with the read between them.
  EXPECT_EQ(calls_starting(calls, {"IVariable.Label", "IItemRef.Set"}),
            (std::vector<std::string>{"IVariable.Label(\"\")", reference_to("totalizer_overflow"),
                                      "IVariable.Label(\"Tot >\")"}));
}

// One setting of the three governing variables with the lists it must give for both relays and the
// auxiliary input.
struct FunctionCase {
  Values values;
  std::vector<int> relay1;
  std::vector<int> relay2;
  std::vector<int> aux;
};

void PrintTo(const FunctionCase& c, std::ostream* out) { *out << describe(c.values); }

// Keeps the cases below short. The order of the arguments matters, as all three have the same
// type: empty pipe, dual range, batching.
Values governing(Variant empty_pipe, Variant dual_range, Variant batching) {
  return {
      {L"empty_pipe_control", empty_pipe}, {L"flow_range_switch", dual_range}, {L"assign_batch_variable", batching}};
}

// A function is offered while what it signals is in use; adjusting the empty pipe (2, 3) counts as in use.
const FunctionCase kFunctions[] = {
    {governing(empty(), empty(), empty()), {0, 5, 6}, {5, 6}, {0, 3}},
    {governing(i1(0), i1(0), i1(0)), {0, 5, 6}, {5, 6}, {0, 3}},
    {governing(i1(1), i1(0), i1(0)), {0, 1, 2, 5, 6}, {1, 5, 6}, {0, 3}},
    {governing(i1(3), i1(0), i1(0)), {0, 1, 2, 5, 6}, {1, 5, 6}, {0, 3}},
    {governing(i1(0), i1(1), i1(0)), {0, 3, 5, 6}, {3, 5, 6}, {0, 2, 3}},
    {governing(i1(0), i1(0), i1(1)), {0, 4, 5, 6}, {4, 5, 6}, {0, 1, 3}},
    {governing(i1(2), i1(1), i1(1)), {0, 1, 2, 3, 4, 5, 6}, {1, 3, 4, 5, 6}, {0, 1, 2, 3}},
};

class FunctionLists : public ::testing::TestWithParam<FunctionCase> {
 protected:
  TestHost host;
};

TEST_P(FunctionLists, OfferWhatIsInUse) {
  const FunctionCase& c = GetParam();
  // All three values are set before the first list is computed, and the lists then come from the
  // same host, so one configuration is checked across all of them.
  set_values(host, c.values);
  const json relay1 = host.compute(L"relais1_fct_select");
  const json relay2 = host.compute(L"relais2_fct_select");
  const json aux = host.compute(L"aux_fct_select");
  // For example, governing(i1(1), i1(0), i1(0)) adds 1 and 2 to the first relay but only 1 to the
  // second, and leaves the auxiliary input at 0 and 3. Dual range adds 3 to both relays and 2 to
  // the input; batching adds 4 to both relays and 1 to the input.
  EXPECT_EQ(entry_values(relay1), c.relay1);
  EXPECT_EQ(entry_values(relay2), c.relay2);
  EXPECT_EQ(entry_values(aux), c.aux);
  // The three limits differ from each other but do not change with the entries on offer.
  EXPECT_EQ(relay1["type"]["max_enum_value"], 15);
  EXPECT_EQ(relay2["type"]["max_enum_value"], 14);
  EXPECT_EQ(aux["type"]["max_enum_value"], 6);
}

INSTANTIATE_TEST_SUITE_P(Configurations, FunctionLists, ::testing::ValuesIn(kFunctions));

TEST(FunctionListTexts, BatchingContactsDifferPerRelay) {
  TestHost host;
  // Batching has to be on, or entry 4 would not be in either list. Entry 6 does not depend on
  // these settings.
  set_values(host, governing(i1(1), i1(1), i1(1)));
  // The same number carries a different text on each relay, so the texts cannot be shared between
  // the two lists. Each text holds the English and the German wording in one string.
  EXPECT_EQ(entry_description(host.compute(L"relais1_fct_select"), 4), "Batch precontact|049Dosiervorkontakt");
  EXPECT_EQ(entry_description(host.compute(L"relais2_fct_select"), 4), "Batch contact|049Dosierkontakt");
  EXPECT_EQ(entry_description(host.compute(L"relais1_fct_select"), 6), "Limit 1|049Grenzwert 1");
  EXPECT_EQ(entry_description(host.compute(L"relais2_fct_select"), 6), "Limit 2|049Grenzwert 2");
}

// Each governing variable is read just before the entries it decides.
TEST(FunctionListOrder, EachConditionIsReadBeforeItsEntries) {
  TestHost host;
  // The dual range is left off so that the traces also show a condition that is not met:
  // flow_range_switch is read and no entry follows it.
  set_values(host, governing(i1(1), i1(0), i1(1)));
  auto relay1 = host.trace([&] { compute_attributes(host, L"relais1_fct_select"); }, L"relais1_fct_select");
  EXPECT_EQ(entries_and_reads(relay1),
            (std::vector<std::string>{"add 0", "read empty_pipe_control", "add 1", "add 2", "read flow_range_switch",
                                      "read assign_batch_variable", "add 4", "add 5", "add 6"}));
  auto relay2 = host.trace([&] { compute_attributes(host, L"relais2_fct_select"); }, L"relais2_fct_select");
  // The second relay asks in the same order as the first but has no entry 0, so its trace begins
  // with a read.
  EXPECT_EQ(entries_and_reads(relay2),
            (std::vector<std::string>{"read empty_pipe_control", "add 1", "read flow_range_switch",
                                      "read assign_batch_variable", "add 4", "add 5", "add 6"}));
  auto aux = host.trace([&] { compute_attributes(host, L"aux_fct_select"); }, L"aux_fct_select");
  // The auxiliary input asks in another order than the relays, batching before dual range, and
  // empty_pipe_control does not appear in its trace. Entry 2 is missing because the dual range is
  // off; entry 3 comes without a condition.
  EXPECT_EQ(entries_and_reads(aux), (std::vector<std::string>{"add 0", "read assign_batch_variable", "add 1",
                                                              "read flow_range_switch", "add 3"}));
}

}  // namespace
}  // namespace device_variables
