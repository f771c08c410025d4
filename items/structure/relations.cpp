// The relations: which variables the host reads again after a change (the device recalculates them), and
// which unit variable governs the unit of which values. All references are plain variable names.
#include "items/structure/structure_rows.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::structure {

// Row order matters: relation_names() registers the first two rows here third and fourth, between
// the unit relations, and the rest after all the unit relations, so moving a row changes the
// registration order. Both lists of a row have the same type, so swapping them still compiles; the
// reread variables come before the triggers. A variable may stand on both sides of different rows:
// us_conversion_code is read again in the first row and is the trigger of the second. That second
// row lists 18 variables: the 12 and 5 dependents of the first two unit relations, plus
// totalizer_overflow.
const std::vector<RefreshRelationRow>& refresh_relations() {
  // name, variables read again, triggers.
  static const std::vector<RefreshRelationRow> rows = {
      {L"unit_and_barrel_refresh",
       {L"us_conversion_code", L"totalizer_overflow"},
       {L"flow_units", L"pulse_output_units"}},
      {L"us_conversion_code_relation",
       {L"flow_value", L"flow_range1_value", L"flow_range2_value", L"frequency_upper_range_limit",
        L"relais1_switch_on_point", L"relais1_switch_off_point", L"relais2_switch_on_point",
        L"relais2_switch_off_point", L"low_flow_cutoff", L"flow_upper_sensor_limit", L"flow_lower_sensor_limit",
        L"flow_minimum_span", L"flow_totalisator", L"totalizer_overflow", L"pulse_scaling", L"batch_qty",
        L"coarse_qty", L"comp_qty"},
       {L"us_conversion_code"}},
      {L"flow_range_switch_refresh",
       {L"flow_range2_value", L"flow_range_status", L"aux_fct_select"},
       {L"flow_range_switch"}},
      {L"puls_frew_switch_refresh",
       {L"pulse_scaling", L"max_pulse_width", L"frequency_full_scale_value", L"frequency_upper_range_limit"},
       {L"freq_pulse_switch"}},
      {L"vh_relais1_function",
       {L"relais1_switch_on_point", L"relais1_switch_off_point"},
       {L"relais1_fct_select"}},
      {L"vh_relais2_function",
       {L"relais2_switch_on_point", L"relais2_switch_off_point"},
       {L"relais2_fct_select"}},
      {L"vh_relais_dependency",
       {L"relais1_fct_select", L"relais2_fct_select", L"relais2_switch_on_point", L"relais2_switch_off_point"},
       {L"empty_pipe_control", L"flow_range_switch", L"assign_batch_variable"}},
      {L"vh_batching_function",
       {L"batch_qty", L"coarse_qty", L"comp_qty", L"batch_time", L"batch_cycles", L"aux_fct_select",
        L"self_check_switch"},
       {L"assign_batch_variable"}},
      {L"aux_relation",
       {L"aux_pulse_width"},
       {L"aux_fct_select"}},
      {L"epd_relation",
       {L"empty_pipe_delay"},
       {L"empty_pipe_control"}},
      {L"amplifier_mode_relation",
       {L"amplifier_delay"},
       {L"amplifier_mode"}},
      {L"customer_code_refresh",
       {L"customer_code", L"write_protect"},
       {L"code_entry"}},
      {L"vh_diameter_relation",
       {L"flow_range1_value", L"flow_range2_value", L"pulse_scaling", L"frequency_upper_range_limit",
        L"relais1_switch_on_point", L"relais1_switch_off_point", L"relais2_switch_on_point",
        L"relais2_switch_off_point", L"low_flow_cutoff", L"flow_upper_sensor_limit", L"flow_lower_sensor_limit",
        L"flow_minimum_span"},
       {L"flow_tube_diameter"}},
      {L"epd_electrode_relation",
       {L"empty_pipe_control", L"empty_pipe_delay"},
       {L"sensor_empty_pipe_electrode"}},
  };
  // The table is built on the first call and lives until the program ends, so the row pointers
  // find_row() takes from it stay valid. Names must be unique, because the lookup stops at the
  // first match.
  return rows;
}

// Position decides registration here too: relation_names() takes the first two rows as its first
// two names and the third as its fifth, after two refresh relations. A dependent stands in one row
// only, so it has a single governing unit variable; keep that when adding names. The flow and
// pulse dependents are repeated by hand in us_conversion_code_relation, and nothing keeps the two
// lists in step.
const std::vector<UnitRelationRow>& unit_relations() {
  // name, unit variable, dependents.
  static const std::vector<UnitRelationRow> rows = {
      {L"pv_unit_relation_0", L"flow_units",
       {L"flow_value", L"flow_range1_value", L"flow_range2_value", L"frequency_upper_range_limit",
        L"relais1_switch_on_point", L"relais1_switch_off_point", L"relais2_switch_on_point",
        L"relais2_switch_off_point", L"low_flow_cutoff", L"flow_upper_sensor_limit", L"flow_lower_sensor_limit",
        L"flow_minimum_span"}},
      {L"pulse_output_unit_relation", L"pulse_output_units",
       {L"flow_totalisator", L"pulse_scaling", L"batch_qty", L"coarse_qty", L"comp_qty"}},
      {L"length_unit_relation", L"length_units",
       {L"flow_tube_diameter"}},
  };
  return rows;
}

}  // namespace component::structure
// clang-format on
