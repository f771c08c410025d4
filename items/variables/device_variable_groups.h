// The groups of the device's own variables, one file each, and the order in which the device registers
// them.
#pragma once

#include <string_view>
#include <vector>

#include "items/variables/variable_row.h"

namespace component::variables {

// Flow measurement variables.
std::vector<VariableRow> measured_value_rows();    // measured value, range and damping
std::vector<VariableRow> engineering_unit_rows();  // unit selectors and their read-only mirrors
std::vector<VariableRow> current_output_rows();    // current output and its simulation
std::vector<VariableRow> flow_processing_rows();   // noise, empty pipe, mode, amplifier
std::vector<VariableRow> sensor_data_rows();       // flow tube data, writable at service level only
std::vector<VariableRow> system_access_rows();     // access codes and firmware information

// Output, batching and operation variables.
std::vector<VariableRow> frequency_output_rows();  // frequency and pulse output
std::vector<VariableRow> relay_rows();             // the two relays
std::vector<VariableRow> batching_rows();          // batching
std::vector<VariableRow> totalizer_rows();         // totalizer
std::vector<VariableRow> local_display_rows();     // local display
std::vector<VariableRow> auxiliary_input_rows();   // auxiliary input and amplifier switches

// The names of the groups' rows in registration order.
const std::vector<std::wstring_view>& device_variable_order();

}  // namespace component::variables
