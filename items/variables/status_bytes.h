// The status bytes among the universal variables: the communication status, the field device status and
// the four device-specific status bytes, with their bits, status classes and output classes.
#pragma once

#include "items/variables/variable_row.h"

namespace component::variables {

VariableRow comm_status_row();
VariableRow device_status_row();
VariableRow xmtr_specific_status_row(int byte);  // 0 to 3

}  // namespace component::variables
