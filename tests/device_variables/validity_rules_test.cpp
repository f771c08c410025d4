// Which device variables apply in which configuration: the validity rules, from the validity request and
// from the attribute request, which both leave the validity current.
#include <set>

#include "tests/device_variables/device_variables.h"

namespace device_variables {
namespace {

using qirtest::TestHost;
using qirtest::utf8;

struct RuleCase {
  const wchar_t* variable;
  Values values;
  bool valid;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
  *out << utf8(c.variable) << " with " << describe(c.values) << (c.valid ? " valid" : " invalid");
}

// The values that decide each rule. An empty value counts as 0.
const RuleCase kRules[] = {
    // The output gives pulses (switch not 0) or a frequency (switch 0).
    {L"pulse_scaling", {{L"freq_pulse_switch", empty()}}, false},
    {L"pulse_scaling", {{L"freq_pulse_switch", i1(0)}}, false},
    {L"pulse_scaling", {{L"freq_pulse_switch", i1(1)}}, true},
    {L"max_pulse_width", {{L"freq_pulse_switch", i2(0)}}, false},
    {L"max_pulse_width", {{L"freq_pulse_switch", i2(1)}}, true},
    {L"frequency_full_scale_value", {{L"freq_pulse_switch", empty()}}, true},
    {L"frequency_full_scale_value", {{L"freq_pulse_switch", i2(0)}}, true},
    {L"frequency_full_scale_value", {{L"freq_pulse_switch", i2(1)}}, false},
    {L"frequency_upper_range_limit", {{L"freq_pulse_switch", r8(0.0)}}, true},
    {L"frequency_upper_range_limit", {{L"freq_pulse_switch", i4(1)}}, false},

    // Gallon or barrel units, of flow or of volume.
    {L"us_conversion_code", {{L"flow_units", empty()}, {L"pulse_output_units", empty()}}, false},
    {L"us_conversion_code", {{L"flow_units", i1(17)}, {L"pulse_output_units", i1(41)}}, false},
    {L"us_conversion_code", {{L"flow_units", i1(17)}, {L"pulse_output_units", i1(244)}}, true},
    {L"us_conversion_code", {{L"flow_units", i1(16)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(23)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(133)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(134)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(135)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i4(136)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", r8(235)}, {L"pulse_output_units", i1(41)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(24)}, {L"pulse_output_units", i2(40)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(24)}, {L"pulse_output_units", i2(46)}}, true},
    {L"us_conversion_code", {{L"flow_units", i2(24)}, {L"pulse_output_units", i2(43)}}, false},

    // Dual range.
    {L"flow_range2_value", {{L"flow_range_switch", empty()}}, false},
    {L"flow_range2_value", {{L"flow_range_switch", i1(0)}}, false},
    {L"flow_range2_value", {{L"flow_range_switch", i1(1)}}, true},
    {L"flow_range_status", {{L"flow_range_switch", i1(0)}}, false},
    {L"flow_range_status", {{L"flow_range_switch", i1(1)}}, true},

    // Relay switch points: on-point for flow direction (5) and limit (6), off-point for the limit only.
    {L"relais1_switch_on_point", {{L"relais1_fct_select", empty()}}, false},
    {L"relais1_switch_on_point", {{L"relais1_fct_select", i1(4)}}, false},
    {L"relais1_switch_on_point", {{L"relais1_fct_select", i1(5)}}, true},
    {L"relais1_switch_on_point", {{L"relais1_fct_select", i1(6)}}, true},
    {L"relais1_switch_off_point", {{L"relais1_fct_select", i1(5)}}, false},
    {L"relais1_switch_off_point", {{L"relais1_fct_select", i1(6)}}, true},
    {L"relais2_switch_on_point", {{L"relais2_fct_select", i1(0)}}, false},
    {L"relais2_switch_on_point", {{L"relais2_fct_select", i1(5)}}, true},
    {L"relais2_switch_on_point", {{L"relais2_fct_select", i1(6)}}, true},
    {L"relais2_switch_off_point", {{L"relais2_fct_select", i1(5)}}, false},
    {L"relais2_switch_off_point", {{L"relais2_fct_select", i1(6)}}, true},
    {L"relais2_switch_off_point", {{L"relais2_fct_select", empty()}}, false},

    // Batching on: the seven batching variables apply, the self check does not.
    {L"batch_qty", {{L"assign_batch_variable", empty()}}, false},
    {L"batch_qty", {{L"assign_batch_variable", i1(1)}}, true},
    {L"coarse_qty", {{L"assign_batch_variable", i1(0)}}, false},
    {L"coarse_qty", {{L"assign_batch_variable", i1(1)}}, true},
    {L"comp_qty", {{L"assign_batch_variable", i1(0)}}, false},
    {L"comp_qty", {{L"assign_batch_variable", i1(1)}}, true},
    {L"batch_status", {{L"assign_batch_variable", i1(0)}}, false},
    {L"batch_status", {{L"assign_batch_variable", i1(1)}}, true},
    {L"batch_time", {{L"assign_batch_variable", i1(0)}}, false},
    {L"batch_time", {{L"assign_batch_variable", i1(1)}}, true},
    {L"batch_cycles", {{L"assign_batch_variable", i1(0)}}, false},
    {L"batch_cycles", {{L"assign_batch_variable", i1(1)}}, true},
    {L"reset_batch_cycles", {{L"assign_batch_variable", i1(0)}}, false},
    {L"reset_batch_cycles", {{L"assign_batch_variable", i1(1)}}, true},
    {L"self_check_switch", {{L"assign_batch_variable", empty()}}, true},
    {L"self_check_switch", {{L"assign_batch_variable", i1(0)}}, true},
    {L"self_check_switch", {{L"assign_batch_variable", i1(1)}}, false},

    // Start pulse width: the input resets the totalizer (0) or controls batching (1).
    {L"aux_pulse_width", {{L"aux_fct_select", empty()}}, true},
    {L"aux_pulse_width", {{L"aux_fct_select", i1(0)}}, true},
    {L"aux_pulse_width", {{L"aux_fct_select", i1(1)}}, true},
    {L"aux_pulse_width", {{L"aux_fct_select", i1(2)}}, false},
    {L"aux_pulse_width", {{L"aux_fct_select", i1(3)}}, false},

    // Empty pipe detection: electrode present; the delay only while detection is on (not adjusting).
    {L"empty_pipe_control", {{L"sensor_empty_pipe_electrode", empty()}}, false},
    {L"empty_pipe_control", {{L"sensor_empty_pipe_electrode", i1(0)}}, false},
    {L"empty_pipe_control", {{L"sensor_empty_pipe_electrode", i1(1)}}, true},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", i1(1)}, {L"empty_pipe_control", i1(1)}}, true},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", i1(1)}, {L"empty_pipe_control", i1(2)}}, false},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", i1(1)}, {L"empty_pipe_control", empty()}}, false},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", i1(0)}, {L"empty_pipe_control", i1(1)}}, false},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", empty()}, {L"empty_pipe_control", empty()}}, false},

    // Amplifier settings from software revision 30100 on; the delay in normal mode only.
    {L"amplifier_mode", {{L"amp_sw_rev", empty()}}, false},
    {L"amplifier_mode", {{L"amp_sw_rev", i2(30099)}}, false},
    {L"amplifier_mode", {{L"amp_sw_rev", i2(30100)}}, true},
    {L"amplifier_mode", {{L"amp_sw_rev", i4(32767)}}, true},
    {L"amplifier_mode", {{L"amp_sw_rev", r8(30099.5)}}, false},
    {L"amplifier_delay", {{L"amp_sw_rev", i2(30100)}, {L"amplifier_mode", i1(0)}}, true},
    {L"amplifier_delay", {{L"amp_sw_rev", i2(30100)}, {L"amplifier_mode", empty()}}, true},
    {L"amplifier_delay", {{L"amp_sw_rev", i2(30100)}, {L"amplifier_mode", i1(1)}}, false},
    {L"amplifier_delay", {{L"amp_sw_rev", i2(30099)}, {L"amplifier_mode", i1(0)}}, false},
};

class ValidityRule : public ::testing::TestWithParam<RuleCase> {
 protected:
  TestHost host;
};

// Both requests write the rule's result, whatever validity the object held before.
TEST_P(ValidityRule, BothRequestsGiveTheRulesResult) {
  const RuleCase& c = GetParam();
  set_values(host, c.values);
  auto object = host.variable(c.variable);
  ASSERT_TRUE(object);

  object->SetValidity(host::to_vbool(!c.valid));
  compute_attributes(host, c.variable);
  EXPECT_EQ(host::from_vbool(object->Validity()), c.valid) << "attribute request";

  object->SetValidity(host::to_vbool(!c.valid));
  EXPECT_EQ(compute_validity(host, c.variable), c.valid) << "validity request";
  EXPECT_EQ(host::from_vbool(object->Validity()), c.valid);
}

INSTANTIATE_TEST_SUITE_P(Rules, ValidityRule, ::testing::ValuesIn(kRules));

const std::set<std::string> kConditional = {"pulse_scaling",
                                            "max_pulse_width",
                                            "frequency_full_scale_value",
                                            "frequency_upper_range_limit",
                                            "us_conversion_code",
                                            "flow_range2_value",
                                            "flow_range_status",
                                            "relais1_switch_on_point",
                                            "relais1_switch_off_point",
                                            "relais2_switch_on_point",
                                            "relais2_switch_off_point",
                                            "batch_qty",
                                            "coarse_qty",
                                            "comp_qty",
                                            "batch_status",
                                            "batch_time",
                                            "batch_cycles",
                                            "reset_batch_cycles",
                                            "self_check_switch",
                                            "aux_pulse_width",
                                            "empty_pipe_control",
                                            "empty_pipe_delay",
                                            "amplifier_mode",
                                            "amplifier_delay"};

// Every other variable keeps the validity its object holds, also false: neither request writes it.
TEST(UnconditionalValidity, NeitherRequestTouchesIt) {
  TestHost host;
  const json dump = host.dump();  // every code table and array computed, as a host has them before it asks
  int unconditional = 0;
  for (const auto& item : dump["registry"]) {
    if (item["kind"] != 0) continue;
    const std::string name = item["name"];
    if (kConditional.count(name)) continue;
    ++unconditional;
    SCOPED_TRACE(name);
    auto object = host.variable(qirtest::wide(name));
    object->SetValidity(host::kFalse);
    auto validity_calls = host.trace([&] { EXPECT_FALSE(compute_validity(host, qirtest::wide(name))); });
    // The data model only reads the validity back to answer the request.
    EXPECT_EQ(validity_calls, std::vector<std::string>{"IVariable.Validity()"});
    auto attribute_calls = host.trace([&] { compute_attributes(host, qirtest::wide(name)); });
    EXPECT_TRUE(calls_starting(attribute_calls, {"IVariable.SetValidity"}).empty());
    EXPECT_FALSE(host::from_vbool(object->Validity()));
  }
  EXPECT_EQ(unconditional, 117);
}

// The validity request sets true, reads every operand in the rule's order, also after an OR is decided,
// then sets the result.
TEST(ValidityCallOrder, EveryOperandIsReadInOrder) {
  TestHost host;
  host.set_value(L"flow_units", i1(16));  // the first operand already decides the OR
  host.set_value(L"pulse_output_units", i1(41));
  auto calls = host.trace([&] { compute_validity(host, L"us_conversion_code"); }, L"us_conversion_code");

  std::vector<std::string> expected = {"IVariable.SetValidity(true)"};
  for (int i = 0; i < 7; ++i) expected.push_back(reference_to("flow_units"));
  for (int i = 0; i < 3; ++i) expected.push_back(reference_to("pulse_output_units"));
  expected.push_back("IVariable.SetValidity(true)");
  EXPECT_EQ(calls_starting(calls, {"IVariable.SetValidity", "IItemRef.Set"}), expected);
  EXPECT_EQ(calls_starting(calls, {"IKernel.Variable"}).size(), 10u);
  EXPECT_EQ(calls_starting(calls, {"IVariable.Value"}).size(), 10u);
}

// A rule naming one variable twice reads it twice, and AND reads its second operand when the first
// already failed.
TEST(ValidityCallOrder, RepeatedAndDecidedOperandsAreReadAgain) {
  TestHost host;
  host.set_value(L"relais1_fct_select", i1(5));
  auto relay = host.trace([&] { compute_validity(host, L"relais1_switch_on_point"); }, L"relais1_switch_on_point");
  EXPECT_EQ(calls_starting(relay, {"IItemRef.Set"}),
            (std::vector<std::string>{reference_to("relais1_fct_select"), reference_to("relais1_fct_select")}));

  host.set_value(L"amp_sw_rev", i2(20000));
  auto amplifier = host.trace([&] { compute_validity(host, L"amplifier_delay"); }, L"amplifier_delay");
  EXPECT_EQ(calls_starting(amplifier, {"IVariable.SetValidity", "IItemRef.Set"}),
            (std::vector<std::string>{"IVariable.SetValidity(true)", reference_to("amp_sw_rev"),
                                      reference_to("amplifier_mode"), "IVariable.SetValidity(false)"}));
}

// In the attribute request the rule comes first: validity true, the rule, its result, then the label.
TEST(ValidityCallOrder, AttributeRequestSetsValidityBeforeTheLabel) {
  TestHost host;
  host.set_value(L"flow_range_switch", i1(0));
  auto calls = host.trace([&] { compute_attributes(host, L"flow_range2_value"); }, L"flow_range2_value");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "IVariable.SetValidity(true)");
  EXPECT_EQ(calls_starting(calls, {"IVariable.SetValidity", "IItemRef.Set", "IVariable.Label"}),
            (std::vector<std::string>{"IVariable.SetValidity(true)", reference_to("flow_range_switch"),
                                      "IVariable.SetValidity(false)", "IVariable.Label(\"Range 2|049Endwert 2\")"}));
}

struct MissingOperand {
  const wchar_t* variable;
  Values values;  // the operands before the missing one already decide the rule
  const wchar_t* hidden;
};

void PrintTo(const MissingOperand& c, std::ostream* out) { *out << utf8(c.variable) << " without " << utf8(c.hidden); }

const MissingOperand kMissingOperands[] = {
    {L"us_conversion_code", {{L"flow_units", i1(16)}}, L"pulse_output_units"},
    {L"empty_pipe_delay", {{L"sensor_empty_pipe_electrode", i1(0)}}, L"empty_pipe_control"},
    {L"amplifier_delay", {{L"amp_sw_rev", i2(20000)}}, L"amplifier_mode"},
};

class MissingRuleOperand : public ::testing::TestWithParam<MissingOperand> {
 protected:
  TestHost host;
};

// An operand the host cannot supply fails the request even when the rule was already decided; the
// object keeps the validity true written before the rule.
TEST_P(MissingRuleOperand, FailsBothRequestsAndLeavesValidityTrue) {
  const MissingOperand& c = GetParam();
  set_values(host, c.values);
  auto object = host.variable(c.variable);
  host.hide(c.hidden);

  object->SetValidity(host::kFalse);
  EXPECT_THROW(compute_validity(host, c.variable), host::HostError);
  EXPECT_TRUE(host::from_vbool(object->Validity()));

  object->SetValidity(host::kFalse);
  EXPECT_THROW(compute_attributes(host, c.variable), host::HostError);
  EXPECT_TRUE(host::from_vbool(object->Validity()));
}

INSTANTIATE_TEST_SUITE_P(Rules, MissingRuleOperand, ::testing::ValuesIn(kMissingOperands));

}  // namespace
}  // namespace device_variables
