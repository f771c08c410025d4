// Spot checks of the device variables as the host receives them: type descriptors, limits with the
// variant type of their literal, handling and class, and the unit descriptions taken from the code table.
#include "tests/device_variables/device_variables.h"

namespace device_variables {
namespace {

using qirtest::TestHost;
using qirtest::utf8;

// Computes single variables on a TestHost and compares the JSON that comes back with literal
// expectations. Each test starts from its own host, so a value set in one cannot reach another.
// Limits run as a parameterized suite, one case per row of kLimits, while the other checks are
// plain tests that read entry lists through entry_values and entry_description. Expected lists are
// compared as sequences, so the order of entries counts as well as their content.
TEST(DeviceRows, FlowValueIsAReadOnlyFloatInItsOwnDescriptor) {
  TestHost host;
  const json flow = host.compute(L"flow_value");
  EXPECT_EQ(flow["type"]["kind"], 0);
  // The json is const, and operator[] on a const json requires the key to exist, so null here is a
  // value held under "size", not a missing key.
  EXPECT_EQ(flow["type"]["size"], nullptr);
  EXPECT_EQ(flow["type"]["scaling_factor"], 1);
  EXPECT_EQ(flow["type"]["display_format"], ".5g");
  EXPECT_EQ(flow["type"]["edit_format"], "%G");
  EXPECT_EQ(flow["type"]["auxiliary_setting"], 0);
  EXPECT_EQ(flow["type"]["min"], json::array());
  EXPECT_EQ(flow["type"]["max"], json::array());
  EXPECT_EQ(flow["handling"], (json{{"writable", false}, {"readable", true}}));
  EXPECT_EQ(flow["class"], (json{2, 9}));
  EXPECT_EQ(flow["unit"], nullptr);
  EXPECT_EQ(flow["label"], "PV|fr|VP|de|PV|kt|.b.PV.e.");

  // The JSON shows only the final state, so the order of the calls has to be taken from a recorded
  // attribute request.
  auto calls = host.trace([&] { compute_attributes(host, L"flow_value"); }, L"flow_value");
  // rfind with position 0 can match only at the start of the text, which finds SetType whatever
  // its argument reads.
  auto set_type = std::find_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return c.rfind("IVariable.SetType(", 0) == 0; });
  auto kind = std::find(calls.begin(), calls.end(), "IVariableType.Kind(0)");
  ASSERT_NE(set_type, calls.end());
  // Both iterators point into the same vector, so "less than" means "recorded earlier".
  EXPECT_LT(set_type, kind) << "a new descriptor is set before the kind is written";
}

// One row of the limits table, with the minimum and maximum written as the whole JSON arrays the
// host should give.
struct LimitCase {
  const wchar_t* variable;
  json min;  // [] where none is set
  json max;
};

// GoogleTest finds this by argument-dependent lookup and names the variable in its messages;
// without it a failing row would be shown as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << utf8(c.variable); }

// Builds a one-element array: limit(0.01, "r8") gives [{"index": 0, "value": 0.01, "vt": "r8"}].
// JSON numbers compare by value, so 2 equals 2.0, and only the "vt" text tells an integer limit
// from a double.
json limit(json value, const char* vt) { return json::array({{{"index", 0}, {"value", value}, {"vt", vt}}}); }

// Whole limits are 16-bit integers, fractions doubles, negative limits negated 16-bit integers.
const LimitCase kLimits[] = {
    {L"flow_damping_value", limit(0.01, "r8"), limit(100, "i2")},
    {L"code_entry", limit(-1, "i2"), limit(9999, "i2")},
    {L"sensor_pipe_zero", limit(-1000, "i2"), limit(1000, "i2")},
    {L"sensor_calf_positive", limit(0.5, "r8"), limit(2, "i2")},
    {L"amp_sw_rev", limit(20000, "i2"), limit(32767, "i2")},
    {L"max_pulse_width", limit(0.05, "r8"), limit(2, "i2")},
    {L"batch_time", limit(0, "i2"), limit(30000, "i2")},
    {L"comp_qty", json::array(), json::array()},
    {L"relais2_switch_off_point", limit(0, "i2"), json::array()},
};

// GoogleTest constructs the fixture anew for each row, so every limit is computed on a fresh host.
class DeviceLimits : public ::testing::TestWithParam<LimitCase> {
 protected:
  TestHost host;
};

// Whole arrays are compared, so a surplus limit fails as well as a wrong one.
// relais2_switch_off_point, for example, must have a minimum of 0 and an empty maximum.
TEST_P(DeviceLimits, KeepTheLiteralsVariantType) {
  const json type = host.compute(GetParam().variable)["type"];
  EXPECT_EQ(type["min"], GetParam().min);
  EXPECT_EQ(type["max"], GetParam().max);
}

// TEST_P only defines the pattern; the rows of kLimits run because of this line.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceLimits, ::testing::ValuesIn(kLimits));

// For length_units the maximum 49 is also the largest entry, so that case alone could not tell the
// two apart. aux_fct_select does: its entries are 0 and 3, but its maximum is 6.
TEST(DeviceRows, LargestEnumValueIsTheDefinitionsNotTheLargestEntry) {
  TestHost host;
  const json length = host.compute(L"length_units");
  EXPECT_EQ(length["type"]["max_enum_value"], 49);
  EXPECT_EQ(entry_values(length), (std::vector<int>{49, 47}));
  const json aux = host.compute(L"aux_fct_select");
  EXPECT_EQ(aux["type"]["max_enum_value"], 6);
  EXPECT_EQ(entry_values(aux), (std::vector<int>{0, 3}));
}

// Marked entries read exactly as the code table's entry of the same value, with an empty help; the
// others keep their own text.
TEST(DeviceRows, UnitDescriptionsComeFromTheCodeTable) {
  TestHost host;
  // Both variables come from the same host, so the texts are compared with the table as that host
  // computed it.
  const json units = host.compute(L"units_code");
  const json flow = host.compute(L"flow_units");
  EXPECT_EQ(entry_values(flow),
            (std::vector<int>{24, 17, 138, 241, 242, 28, 131, 19, 16, 136, 235, 23, 133, 134, 135, 26, 243}));
  // These are the values of the list above except 241, 242 and 243, whose own texts are checked
  // below. A value absent from either list is reported by entry_description itself.
  for (int value : {24, 17, 138, 28, 131, 19, 16, 136, 235, 23, 133, 134, 135, 26}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(entry_description(flow, value), entry_description(units, value));
  }
  EXPECT_EQ(entry_description(flow, 241), "hl/min");
  EXPECT_EQ(entry_description(flow, 242), "hl/h");
  EXPECT_EQ(entry_description(flow, 243), "cc/min");
  for (const auto& entry : flow["type"]["entries"]) EXPECT_EQ(entry["help"], "");

  // Compares complete entries, so order, values, descriptions and helps must all agree.
  EXPECT_EQ(host.compute(L"flow_unit_selected")["type"]["entries"], flow["type"]["entries"]);

  const json length = host.compute(L"length_unit_selected");
  EXPECT_EQ(entry_description(length, 49), entry_description(units, 49));
  EXPECT_EQ(entry_description(length, 47), entry_description(units, 47));
}

// The read-only mirror has the same values in the same order as the writable variable, but for 244
// it lacks the blank after the asterisk. A shared entry list for both would therefore fail here.
TEST(DeviceRows, ThousandGallonsIsWrittenDifferentlyInTheMirror) {
  TestHost host;
  const json units = host.compute(L"units_code");
  const json volume = host.compute(L"pulse_output_units");
  const json mirror = host.compute(L"pulse_output_unit_selected");
  EXPECT_EQ(entry_values(volume), (std::vector<int>{41, 236, 43, 40, 46, 244, 112}));
  EXPECT_EQ(entry_values(mirror), entry_values(volume));
  EXPECT_EQ(entry_description(volume, 244), "* 1000 gal");
  EXPECT_EQ(entry_description(mirror, 244), "*1000 gal");
  EXPECT_EQ(entry_description(mirror, 112), entry_description(units, 112));
  EXPECT_EQ(mirror["handling"], (json{{"writable", false}, {"readable", true}}));
  EXPECT_EQ(volume["handling"], (json{{"writable", true}, {"readable", true}}));
}

TEST(DeviceRows, TriggersAreWriteOnlyAndUnlabelled) {
  TestHost host;
  // With 1 the validity rule of reset_batch_cycles holds; flow_totalizer_reset has no such rule.
  host.set_value(L"assign_batch_variable", i1(1));
  for (const wchar_t* name : {L"reset_batch_cycles", L"flow_totalizer_reset"}) {
    SCOPED_TRACE(utf8(name));
    const json trigger = host.compute(name);
    EXPECT_EQ(trigger["label"], "");
    // Null and the empty string are different JSON values: the label must be an empty text, the
    // help must be null.
    EXPECT_EQ(trigger["help"], nullptr);
    EXPECT_EQ(trigger["handling"], (json{{"writable", true}, {"readable", false}}));
    EXPECT_EQ(trigger["class"], (json{0}));
    EXPECT_EQ(trigger["type"]["kind"], 2);
    EXPECT_EQ(trigger["type"]["size"], 2);
  }
}

TEST(DeviceRows, EditActions) {
  TestHost host;
  // The braces build a one-element array, so exactly one action is expected. A variable without
  // actions gives null, not an empty array, as the last check shows.
  EXPECT_EQ(host.compute(L"analog_simulation_select")["edit_actions"], (json{"enter_exit_current_simulation"}));
  EXPECT_EQ(host.compute(L"freq_simulation_select")["edit_actions"], (json{"enter_exit_frequency_simulation"}));
  EXPECT_EQ(host.compute(L"flow_tube_diameter")["edit_actions"], (json{"give_update_notice"}));
  EXPECT_EQ(host.compute(L"flow_range1_value")["edit_actions"], nullptr);
}

// The leading blank of " 1 s" is part of the expected text, so trimming anywhere on the way to the
// host would fail.
TEST(DeviceRows, TextsKeepTheirBlanks) {
  TestHost host;
  const json delay = host.compute(L"empty_pipe_delay");
  EXPECT_EQ(entry_description(delay, 0), " 1 s");
  EXPECT_EQ(entry_description(delay, 3), "10 s");
  EXPECT_EQ(host.compute(L"relais1_fct_select")["help"],
            "Relay 1 Function - Which signal affects relay 1.|049 Funktion Relais 1 - Auswahl der Funktion des "
            "Relais 1.");
  // The language variants stay together in one string, separated by bars; nothing picks a language
  // at this stage.
  EXPECT_EQ(host.compute(L"flow_alarm_select")["type"]["entries"][0]["description"], "Hi|fr|Haut|de|Hoch");
}

}  // namespace
}  // namespace device_variables
