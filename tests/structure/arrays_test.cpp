// The reference arrays: the parameter index map and its unit map, the device variables, and the
// dynamic variables whose references are taken from the device variables when the host asks.
#include <gtest/gtest.h>

#include <functional>

#include "platform/create.h"
#include "tests/support/test_host.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace {

using nlohmann::json;
using qirtest::TestHost;

// One row of the index map: the same index leads to the variable in variable_array and to that
// variable's unit in unit_array.
struct Parameter {
  int index;
  const char* variable;
  const char* unit;
};

// The rows must stay in ascending index order, because the test builds JSON arrays from them and
// those compare position by position. The indexes have gaps (5 is followed by 16, 24 by 32), so
// each row carries its own index instead of relying on its place in the table.
const Parameter kParameterMap[] = {
    {0, "flow_value", "flow_unit_selected"}, {1, "flow_totalisator", "pulse_output_unit_selected"},
    {2, "flow_units", "unit_none"}, {3, "pulse_output_units", "unit_none"},
    {4, "us_conversion_code", "unit_none"}, {5, "length_units", "unit_none"},
    {16, "flow_range1_value", "flow_unit_selected"}, {17, "flow_range_switch", "unit_none"},
    {18, "flow_range2_value", "flow_unit_selected"}, {19, "flow_range_status", "unit_none"},
    {20, "flow_damping_value", "unit_sec"}, {21, "current_range", "unit_none"},
    {22, "flow_alarm_type", "unit_none"}, {23, "analog_simulation_select", "unit_none"},
    {24, "flow_analog_value", "unit_mA"}, {32, "freq_pulse_switch", "unit_none"},
    {33, "pulse_scaling", "pulse_output_unit_selected"}, {34, "max_pulse_width", "unit_sec"},
    {35, "frequency_full_scale_value", "unit_Hz"}, {36, "frequency_upper_range_limit", "flow_unit_selected"},
    {37, "freq_output_config", "unit_none"}, {38, "freq_alarm_select", "unit_none"},
    {39, "freq_simulation_select", "unit_none"}, {40, "flow_digital_value", "unit_Hz"},
    {48, "relais1_fct_select", "unit_none"}, {49, "relais1_switch_on_point", "flow_unit_selected"},
    {50, "relais1_switch_off_point", "flow_unit_selected"}, {51, "relais2_fct_select", "unit_none"},
    {52, "relais2_switch_on_point", "flow_unit_selected"}, {53, "relais2_switch_off_point", "flow_unit_selected"},
    {64, "assign_batch_variable", "unit_none"}, {65, "batch_qty", "pulse_output_unit_selected"},
    {66, "coarse_qty", "pulse_output_unit_selected"}, {67, "comp_qty", "pulse_output_unit_selected"},
    {68, "batch_status", "unit_none"}, {69, "batch_time", "unit_sec"},
    {70, "batch_cycles", "unit_none"}, {71, "reset_batch_cycles", "unit_none"},
    {80, "totalizer_overflow", "unit_none"}, {81, "flow_totalizer_reset", "unit_none"},
    {84, "display_damping", "unit_sec"}, {85, "display_format", "unit_none"},
    {86, "display_contrast", "unit_percent"}, {87, "customer_language", "unit_none"},
    {98, "aux_fct_select", "unit_none"}, {99, "aux_pulse_width", "unit_ms"},
    {112, "positive_zero_return", "unit_none"}, {113, "customer_code", "unit_none"},
    {114, "code_entry", "unit_none"}, {115, "self_check_switch", "unit_none"},
    {118, "amplifier_sw_version", "unit_none"}, {119, "commodule_sw_version", "unit_none"},
    {128, "low_flow_cutoff", "flow_unit_selected"}, {129, "flow_noise_suppression", "unit_none"},
    {130, "empty_pipe_control", "unit_none"}, {131, "empty_pipe_delay", "unit_none"},
    {132, "flow_mode", "unit_none"}, {133, "flow_direction", "unit_none"},
    {136, "amplifier_mode", "unit_none"}, {137, "amplifier_delay", "unit_none"},
    {144, "sensor_calf_positive", "unit_none"}, {145, "sensor_calf_negative", "unit_none"},
    {146, "sensor_pipe_zero", "unit_none"}, {147, "flow_tube_diameter", "length_unit_selected"},
    {148, "max_sampling_rate", "unit_Hz"}, {149, "act_sampling_rate", "unit_Hz"},
    {150, "flow_sensor_serial_number", "unit_none"}, {151, "sensor_empty_pipe_electrode", "unit_none"},
    {167, "amp_sw_rev", "unit_none"}, {169, "system_options", "unit_none"},
};

// Builds the expected JSON of one array element. Description and help default to empty strings,
// not null, which is what the elements of the parameter arrays must hold. The reference comes in
// as JSON so that a caller can pass nullptr for an element that has none.
json element(int index, json ref, const char* description = "", const char* help = "") {
  return {{"index", index}, {"ref", ref}, {"description", description}, {"help", help}};
}
// The kind is compared as a plain number: the tests expect 0 for the entries of both parameter
// arrays and 9 for flow_rate_0 and pulse_output_0.
json ref(const char* name, int kind) { return {{"name", name}, {"kind", kind}}; }

// These texts are compared whole, every language in one string, so spelling, spacing and accents
// must stay exactly as they are, odd-looking ones included.
const char* const kPvDescription = "PV|fr|VP|de|PV|kt|.b.PV.e.";
const char* const kPvHelp =
    "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal operating modes.|fr|Variable primaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 1 (si elle existe).|de|Hauptvariable- digitaler Meßwert der den analogen Ausgang Nr.1 steuert (falls vorhanden), bei normaler Betriebsart.|kt|itizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.1.e.no dezitaruhyouzidesu.";
const char* const kSvDescription = "SV|fr|SV|de|SV|kt|.b.SV.e.";
const char* const kSvHelp =
    "Secondary Variable- Digital representation that tracks the Analog Output(if it exists) Number 2, under normal operating modes.|fr|Variable secondaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 2 (si elle existe).|de|Zweite Variable- digitaler Meßwert der den analogen Ausgang Nr.2 steuert (falls vorhanden), bei normaler Betriebsart.|kt|nizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.2.e.no dezitaruhyouzidesu.";

// In a raw string the backslashes are not escapes, so the expected log line really holds two at
// each place. The PV and SV messages differ only in the position they report, 1964 against 1965,
// which shows which element failed.
constexpr const char* kPvNotFound = R"(7E\\52\\0101\\T71.DDL:1964, 32: reference evaluates to Nothing)";
constexpr const char* kSvNotFound = R"(7E\\52\\0101\\T71.DDL:1965, 32: reference evaluates to Nothing)";

// Only the two references vary between tests; indexes, labels and texts are fixed here. A nullptr
// argument becomes a JSON null, the expected form of an element whose source is missing.
json dynamic_variables(json pv, json sv) {
  return {{"label", nullptr},
          {"help",
           "Dynamic Variable- Digital measurement that changes with respect to time without user intervention.|fr|Variable dynamique- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur.|de|Dynamische Variable- digitaler Meßwert der ohne Zutun des Bedieners zeitweise seinen Wert ändern kann.|kt|dainamiltuku bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
          {"elements", {element(1, pv, kPvDescription, kPvHelp), element(2, sv, kSvDescription, kSvHelp)}}};
}

// Both expected arrays come from the same row in one pass, so an index present in one array but
// not in the other, or in a different order, fails a comparison.
TEST(ParameterMap, VariableAndUnitArraysShareTheSeventyIndexes) {
  TestHost host;
  json variables = json::array();
  json units = json::array();
  for (const auto& p : kParameterMap) {
    variables.push_back(element(p.index, ref(p.variable, 0)));
    units.push_back(element(p.index, ref(p.unit, 0)));
  }
  // Checks the table above, not the component: a row lost in editing stops the test here with a
  // count instead of a long JSON difference.
  ASSERT_EQ(variables.size(), 70u);
  // The extra parentheses are needed: the preprocessor would take the commas inside the braces as
  // separators between macro arguments.
  EXPECT_EQ(host.compute(L"variable_array"), (json{{"label", nullptr}, {"help", nullptr}, {"elements", variables}}));
  EXPECT_EQ(host.compute(L"unit_array"), (json{{"label", nullptr}, {"help", nullptr}, {"elements", units}}));
  EXPECT_TRUE(host.log().empty());
}

// The indexes here start at 0, while those of dynamic_variables start at 1: element 0 here
// supplies dynamic element 1, and element 1 supplies element 2.
TEST(TransmitterVariables, ListsTheTwoDeviceVariables) {
  TestHost host;
  json expected = {
      {"label", nullptr},
      {"help",
       "Field Device Variable- Digital measurement that changes with respect to time without user intervention.|fr|Variable d'instrument- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur.|de|Feldgeräte Variable- digitaler Meßwert der ohne Zutun des Bedieners zeitweise seinen Wert ändern kann.|kt|fwi-rudodebaisu bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
      {"elements",
       {element(0, ref("flow_rate_0", 9), "Flo rate|fr|Débit|de|Durchflußrate|kt|ryuuryou re-to",
                "Flow Sensor - Hardware that measures flow rate."),
        element(1, ref("pulse_output_0", 9),
                "FO1 Puls out freq|fr|Fréquence sortie|de|Impuls Freq.ausg|kt|.b.FO1 .e.parususyuturyoku syuuhasuu",
                "Pulse output - scaled frequency output from 0-10000 Hz, linear with input.")}}};
  EXPECT_EQ(host.compute(L"transmitter_variables"), expected);
}

TEST(DynamicVariables, LeadToTheDeviceVariables) {
  TestHost host;
  EXPECT_EQ(host.compute(L"dynamic_variables"), dynamic_variables(ref("flow_rate_0", 9), ref("pulse_output_0", 9)));
  EXPECT_TRUE(host.log().empty());
}

// The primary variable is whatever transmitter_variables holds at 0 when the host asks.
TEST(DynamicVariables, FollowTransmitterVariablesAtRequestTime) {
  TestHost host;
  // The two sources are swapped before the compute. The references must then come out swapped
  // while the PV and SV texts stay at their positions; a result that ignored the redirection would
  // still list flow_rate_0 first.
  host.redirect_element(L"transmitter_variables", 0, L"pulse_output_0");
  host.redirect_element(L"transmitter_variables", 1, L"flow_rate_0");
  EXPECT_EQ(host.compute(L"dynamic_variables"), dynamic_variables(ref("pulse_output_0", 9), ref("flow_rate_0", 9)));
}

// One way of losing a source, with the result expected from it. The fault is applied to a fresh
// host before dynamic_variables is computed.
struct MissingSource {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters and digits.
  const char* what;
  std::function<void(TestHost&)> fault;
  json pv;
  json sv;
  // Compared as a whole list, so the order and number of messages count: a message reported twice
  // fails the case.
  std::vector<std::string> log;
};

class DynamicVariablesWithout : public testing::TestWithParam<MissingSource> {};

// An element whose source cannot be found keeps its place, index and texts, has no reference, and is
// reported once at its own position.
TEST_P(DynamicVariablesWithout, KeepTheirElementsWithoutReference) {
  const auto& c = GetParam();
  TestHost host;
  c.fault(host);
  EXPECT_EQ(host.compute(L"dynamic_variables"), dynamic_variables(c.pv, c.sv));
  EXPECT_EQ(host.log(), c.log);
}

// A reference can be lost at the element itself or at the collection it leads to, and both give
// the same result and message. Without transmitter_variables both elements lose their reference,
// so two messages are expected, PV first.
INSTANTIATE_TEST_SUITE_P(
    Faults, DynamicVariablesWithout,
    testing::Values(
        MissingSource{"ElementZero", [](TestHost& h) { h.redirect_element(L"transmitter_variables", 0, L""); },
                      nullptr, ref("pulse_output_0", 9), {kPvNotFound}},
        MissingSource{"ElementOne", [](TestHost& h) { h.redirect_element(L"transmitter_variables", 1, L""); },
                      ref("flow_rate_0", 9), nullptr, {kSvNotFound}},
        MissingSource{"TheFlowCollection", [](TestHost& h) { h.hide(L"flow_rate_0"); }, nullptr,
                      ref("pulse_output_0", 9), {kPvNotFound}},
        MissingSource{"TransmitterVariables", [](TestHost& h) { h.hide(L"transmitter_variables"); }, nullptr,
                      nullptr, {kPvNotFound, kSvNotFound}}),
    [](const auto& info) { return std::string(info.param.what); });

// The host looks elements up by index: 1 and 2 exist, 0 does not.
TEST(DynamicVariables, HaveNoElementZero) {
  TestHost host;
  const auto in_call = host.in_call();  // the test asks and makes as the component does
  // This local hides the ref() helper above for the rest of the test.
  auto ref = platform::create<host::IItemRef>();
  ref->Set(L"dynamic_variables", host::kArrayRef);
  auto array = host.kernel()->Array(ref)->AsItem()->AsArray();
  EXPECT_EQ(host.kernel()->ArrayElement(array, host::Variant(std::int16_t{0})), nullptr);
  auto pv = host.kernel()->ArrayElement(array, host::Variant(std::int16_t{1}));
  // Must be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->Reference()->Name(), L"flow_rate_0");
}

// Computes twice into the same array object. If the second run appended instead of replacing, the
// counts would be 140 and 4 instead of 70 and 2.
TEST(Arrays, RepeatedRequestsReplaceTheElementList) {
  TestHost host;
  for (const wchar_t* name : {L"variable_array", L"dynamic_variables"}) {
    auto array = host.array(name);
    host.model().ComputeArrayAttrs(host.kernel(), host.component_model(), name, array);
    host.model().ComputeArrayAttrs(host.kernel(), host.component_model(), name, array);
    // The name is wrapped in a std::wstring so that the text is compared; a bare == between the
    // two would compare pointers.
    EXPECT_EQ(array->Elements()->Count(), std::wstring(name) == L"variable_array" ? 70 : 2);
  }
}

}  // namespace
// clang-format on
