// The device's own variables: the groups of their own files, joined in registration order.
#include <algorithm>
#include <unordered_map>

#include "items/variables/device_variable_groups.h"

namespace component::variables {

// The device registers its variables in the order of its definition, which mixes the topics the group
// files follow. This list gives that order and only the order: every row of the groups is registered,
// listed or not (an unlisted one after the listed ones), and a test holds the list to the rows.
const std::vector<std::wstring_view>& device_variable_order() {
  // The views point at string literals, so the list owns no text. Neighbours here often come from
  // different groups: flow_value takes position 0 from the measured values, flow_analog_value
  // position 1 from the current output, and flow_percent_range position 2 from the measured values
  // again. A name is matched to its row by exact text, so renaming a row means renaming it here as
  // well, or the row drops to the end of the order.
  static const std::vector<std::wstring_view> names = {
      L"flow_value",
      L"flow_analog_value",
      L"flow_percent_range",
      L"transfer_function",
      L"flow_minimum_span",
      L"flow_units",
      L"pulse_output_units",
      L"low_flow_cutoff",
      L"flow_alarm_select",
      L"flow_lower_range_value",
      L"flow_upper_range_value",
      L"flow_damping_value",
      L"flow_sensor_serial_number",
      L"flow_upper_sensor_limit",
      L"flow_lower_sensor_limit",
      L"pulse_scaling",
      L"flow_digital_value",
      L"flow_totalisator",
      L"flow_unit_selected",
      L"pulse_output_unit_selected",
      L"length_units",
      L"length_unit_selected",
      L"us_conversion_code",
      L"flow_range1_value",
      L"flow_range2_value",
      L"flow_range_switch",
      L"flow_range_status",
      L"current_range",
      L"flow_alarm_type",
      L"analog_simulation_select",
      L"freq_pulse_switch",
      L"max_pulse_width",
      L"frequency_full_scale_value",
      L"frequency_upper_range_limit",
      L"freq_output_config",
      L"freq_alarm_select",
      L"freq_simulation_select",
      L"relais1_fct_select",
      L"relais1_switch_on_point",
      L"relais1_switch_off_point",
      L"relais2_fct_select",
      L"relais2_switch_on_point",
      L"relais2_switch_off_point",
      L"assign_batch_variable",
      L"batch_qty",
      L"coarse_qty",
      L"comp_qty",
      L"batch_status",
      L"batch_time",
      L"batch_cycles",
      L"reset_batch_cycles",
      L"totalizer_overflow",
      L"flow_totalizer_reset",
      L"display_damping",
      L"display_format",
      L"display_contrast",
      L"customer_language",
      L"aux_fct_select",
      L"aux_pulse_width",
      L"positive_zero_return",
      L"customer_code",
      L"code_entry",
      L"self_check_switch",
      L"amplifier_sw_version",
      L"commodule_sw_version",
      L"flow_noise_suppression",
      L"empty_pipe_control",
      L"empty_pipe_delay",
      L"flow_mode",
      L"flow_direction",
      L"amplifier_mode",
      L"amplifier_delay",
      L"sensor_calf_positive",
      L"sensor_calf_negative",
      L"sensor_pipe_zero",
      L"flow_tube_diameter",
      L"max_sampling_rate",
      L"act_sampling_rate",
      L"sensor_empty_pipe_electrode",
      L"amp_sw_rev",
      L"system_options",
  };
  return names;
}

const std::vector<VariableRow>& device_rows() {
  // The list is built once, on the first call, and is not changed afterwards. References and
  // pointers to its rows therefore stay valid for callers that keep them.
  static const std::vector<VariableRow> rows = [] {
    std::vector<VariableRow> joined;
    // The order of the groups in this braced list decides only how rows that
    // device_variable_order() does not name follow one another; the sort below places the others.
    // The elements of a braced list are const, so the rows are copied out of it.
    for (const auto& group :
         {measured_value_rows(), engineering_unit_rows(), current_output_rows(), flow_processing_rows(),
          sensor_data_rows(), system_access_rows(), frequency_output_rows(), relay_rows(), batching_rows(),
          totalizer_rows(), local_display_rows(), auxiliary_input_rows()}) {
      joined.insert(joined.end(), group.begin(), group.end());
    }
    std::unordered_map<std::wstring_view, std::size_t> position;
    // The size is taken before the insertion, so the first name gets 0, the second 1 and so on. A
    // name that appeared twice would keep its first position and use up no number, because emplace
    // leaves an existing key alone.
    for (std::wstring_view name : device_variable_order()) position.emplace(name, position.size());
    auto registered_at = [&](const VariableRow& row) {
      auto found = position.find(row.name);
      // The size of the map is one more than the highest position given out, so it sorts behind
      // each listed row. With three listed names the positions are 0, 1 and 2, and an unlisted row
      // gets 3.
      return found == position.end() ? position.size() : found->second;
    };
    // The sort has to be stable: unlisted rows all compare equal, and only a stable sort keeps
    // them in the order in which the groups were joined. A plain sort could register them in a
    // different order.
    std::stable_sort(joined.begin(), joined.end(),
                     [&](const VariableRow& a, const VariableRow& b) { return registered_at(a) < registered_at(b); });
    return joined;
  }();
  return rows;
}

}  // namespace component::variables
