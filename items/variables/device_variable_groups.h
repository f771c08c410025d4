// The groups of the device's own variables, one file each, and how they are joined into the flow and
// output row tables.
#pragma once

#include <algorithm>
#include <vector>

#include "items/common/catalogue.h"
#include "items/variables/variable_row.h"

namespace component::variables {

// Flow measurement variables.
std::vector<VariableRow> measured_value_rows();      // measured value, range and damping
std::vector<VariableRow> engineering_unit_rows();    // unit selectors and their read-only mirrors
std::vector<VariableRow> current_output_rows();      // current output and its simulation
std::vector<VariableRow> flow_processing_rows();     // noise, empty pipe, mode, amplifier
std::vector<VariableRow> sensor_data_rows();         // flow tube data, writable at service level only
std::vector<VariableRow> system_access_rows();       // access codes and firmware information

// Output, batching and operation variables.
std::vector<VariableRow> frequency_output_rows();    // frequency and pulse output
std::vector<VariableRow> relay_rows();               // the two relays
std::vector<VariableRow> batching_rows();            // batching
std::vector<VariableRow> totalizer_rows();           // totalizer
std::vector<VariableRow> local_display_rows();       // local display
std::vector<VariableRow> auxiliary_input_rows();     // auxiliary input and amplifier switches

// Joins the groups and orders the rows as the catalogue registers the variables, so that a table reads
// in the same order as the host's registry.
inline std::vector<VariableRow> in_registration_order(std::initializer_list<std::vector<VariableRow>> groups) {
  std::vector<VariableRow> rows;
  for (const auto& group : groups) rows.insert(rows.end(), group.begin(), group.end());
  const auto& names = variable_names();
  auto position = [&](const VariableRow& row) {
    return std::find(names.begin(), names.end(), std::wstring_view(row.name)) - names.begin();
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const VariableRow& a, const VariableRow& b) { return position(a) < position(b); });
  return rows;
}

}  // namespace component::variables
