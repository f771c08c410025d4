// The refresh and unit relations as the host receives them: their lists in order.
#include <gtest/gtest.h>

#include "tests/support/test_host.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace {

using nlohmann::json;
using qirtest::TestHost;
using qirtest::wide;

// Checks the device's refresh and unit relations against hand-written tables: each row is computed
// by a fresh test host and compared as JSON, list order included. The later tests call the model
// directly on relation objects taken from the host. They show that repeated requests do not pile
// up entries, that building a relation makes no kernel calls, and that a name which does not match
// leaves the relation untouched.
struct RefreshCase {
  const char* name;
  std::vector<std::string> refresh;
  // The variables whose change asks for the refresh of those above. A variable may be a trigger in
  // one relation and refreshed by another.
  std::vector<std::string> triggers;
};

struct UnitCase {
  const char* name;
  // A single variable, unlike the triggers of a refresh relation, so it is compared as a string
  // and not as a list.
  const char* unit;
  std::vector<std::string> dependents;
};

// Relations chain through shared variables: flow_units triggers the refresh of us_conversion_code,
// which in turn triggers that of flow_value and 17 others. Near-symmetric rows differ on purpose:
// vh_relais_dependency lists the switch points of relais2 but not those of relais1, which follow
// relais1_fct_select through vh_relais1_function.
const RefreshCase kRefreshRelations[] = {
    {"unit_and_barrel_refresh",
     {"us_conversion_code", "totalizer_overflow"},
     {"flow_units", "pulse_output_units"}},
    {"us_conversion_code_relation",
     {"flow_value", "flow_range1_value", "flow_range2_value", "frequency_upper_range_limit",
      "relais1_switch_on_point", "relais1_switch_off_point", "relais2_switch_on_point", "relais2_switch_off_point",
      "low_flow_cutoff", "flow_upper_sensor_limit", "flow_lower_sensor_limit", "flow_minimum_span",
      "flow_totalisator", "totalizer_overflow", "pulse_scaling", "batch_qty", "coarse_qty", "comp_qty"},
     {"us_conversion_code"}},
    {"flow_range_switch_refresh",
     {"flow_range2_value", "flow_range_status", "aux_fct_select"},
     {"flow_range_switch"}},
    {"puls_frew_switch_refresh",
     {"pulse_scaling", "max_pulse_width", "frequency_full_scale_value", "frequency_upper_range_limit"},
     {"freq_pulse_switch"}},
    {"vh_relais1_function",
     {"relais1_switch_on_point", "relais1_switch_off_point"},
     {"relais1_fct_select"}},
    {"vh_relais2_function",
     {"relais2_switch_on_point", "relais2_switch_off_point"},
     {"relais2_fct_select"}},
    {"vh_relais_dependency",
     {"relais1_fct_select", "relais2_fct_select", "relais2_switch_on_point", "relais2_switch_off_point"},
     {"empty_pipe_control", "flow_range_switch", "assign_batch_variable"}},
    {"vh_batching_function",
     {"batch_qty", "coarse_qty", "comp_qty", "batch_time", "batch_cycles", "aux_fct_select", "self_check_switch"},
     {"assign_batch_variable"}},
    {"aux_relation",
     {"aux_pulse_width"},
     {"aux_fct_select"}},
    {"epd_relation",
     {"empty_pipe_delay"},
     {"empty_pipe_control"}},
    {"amplifier_mode_relation",
     {"amplifier_delay"},
     {"amplifier_mode"}},
    {"customer_code_refresh",
     {"customer_code", "write_protect"},
     {"code_entry"}},
    {"vh_diameter_relation",
     {"flow_range1_value", "flow_range2_value", "pulse_scaling", "frequency_upper_range_limit",
      "relais1_switch_on_point", "relais1_switch_off_point", "relais2_switch_on_point", "relais2_switch_off_point",
      "low_flow_cutoff", "flow_upper_sensor_limit", "flow_lower_sensor_limit", "flow_minimum_span"},
     {"flow_tube_diameter"}},
    {"epd_electrode_relation",
     {"empty_pipe_control", "empty_pipe_delay"},
     {"sensor_empty_pipe_electrode"}},
};

// The 12 dependents of flow_units and the 5 of pulse_output_units, together with
// totalizer_overflow, are exactly the 18 variables refreshed by us_conversion_code_relation above,
// so a change to one list is worth checking against the other.
const UnitCase kUnitRelations[] = {
    {"pv_unit_relation_0", "flow_units",
     {"flow_value", "flow_range1_value", "flow_range2_value", "frequency_upper_range_limit",
      "relais1_switch_on_point", "relais1_switch_off_point", "relais2_switch_on_point", "relais2_switch_off_point",
      "low_flow_cutoff", "flow_upper_sensor_limit", "flow_lower_sensor_limit", "flow_minimum_span"}},
    {"pulse_output_unit_relation", "pulse_output_units",
     {"flow_totalisator", "pulse_scaling", "batch_qty", "coarse_qty", "comp_qty"}},
    {"length_unit_relation", "length_units",
     {"flow_tube_diameter"}},
};

class RefreshRelationTest : public testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshRelationTest, ListsItsVariablesInOrder) {
  const auto& expected = GetParam();
  TestHost host;
  // The string vectors become JSON arrays, so a missing, extra or moved name fails the case.
  EXPECT_EQ(host.compute(wide(expected.name)),
            (json{{"refresh", expected.refresh}, {"triggers", expected.triggers}}));
}

INSTANTIATE_TEST_SUITE_P(AllRefreshRelations, RefreshRelationTest, testing::ValuesIn(kRefreshRelations),
                         [](const auto& info) { return std::string(info.param.name); });

class UnitRelationTest : public testing::TestWithParam<UnitCase> {};

TEST_P(UnitRelationTest, NamesItsUnitAndDependentsInOrder) {
  const auto& expected = GetParam();
  TestHost host;
  EXPECT_EQ(host.compute(wide(expected.name)), (json{{"unit", expected.unit}, {"dependents", expected.dependents}}));
}

INSTANTIATE_TEST_SUITE_P(AllUnitRelations, UnitRelationTest, testing::ValuesIn(kUnitRelations),
                         [](const auto& info) { return std::string(info.param.name); });

// Every request gives the relation new lists: asking twice does not double them.
TEST(Relations, RepeatedRequestsReplaceTheLists) {
  TestHost host;
  host::Ptr<host::IRefreshRelation> refresh = host.refresh_relation(L"customer_code_refresh");
  host::Ptr<host::IUnitRelation> unit = host.unit_relation(L"length_unit_relation");
  // Two passes over the same objects are the point: lists that were appended to would hold 4, 2
  // and 2 entries afterwards instead of the 2, 1 and 1 expected below.
  for (int i = 0; i < 2; ++i) {
    host.model().ComputeRefreshSpecifier(host.kernel(), host.component_model(), L"customer_code_refresh", refresh);
    host.model().ComputeUnitSpecifier(host.kernel(), host.component_model(), L"length_unit_relation", unit);
  }
  EXPECT_EQ(refresh->RefreshItems()->Count(), 2);
  EXPECT_EQ(refresh->TriggerItems()->Count(), 1);
  EXPECT_EQ(unit->Dependents()->Count(), 1);
}

// Relation references are plain variable names: building a relation asks the host nothing, and a
// name differing in case is no relation.
TEST(Relations, AreBuiltWithoutLookupsAndMatchedExactly) {
  TestHost host;
  // The relation is also obtained inside the trace, so the check covers that step as well as the
  // filling.
  auto calls = host.trace([&] {
    auto relation = host.refresh_relation(L"puls_frew_switch_refresh");
    host.model().ComputeRefreshSpecifier(host.kernel(), host.component_model(), L"puls_frew_switch_refresh", relation);
  });
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "IKernel." and ignores the word elsewhere in a call.
  for (const auto& call : calls) EXPECT_EQ(call.rfind("IKernel.", 0), std::string::npos) << call;

  // Obtained before the trace starts, so that the trace holds nothing but what the two requests
  // below do.
  auto other = host.refresh_relation(L"customer_code_refresh");
  auto untouched = host.trace([&] {
    host.model().ComputeRefreshSpecifier(host.kernel(), host.component_model(), L"Customer_code_refresh", other);
    host.model().ComputeRefreshSpecifier(host.kernel(), host.component_model(), L"pv_unit_relation_0", other);
  });
  // Neither name fits a refresh relation: one has a capital C, the other belongs to a unit
  // relation. Both must end without a single recorded call, so not even empty lists are given to
  // the item.
  EXPECT_TRUE(untouched.empty());
}

}  // namespace
// clang-format on
