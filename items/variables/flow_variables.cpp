// The flow measurement variables: the groups of their own files, in registration order.
#include "items/variables/device_variable_groups.h"

namespace component::variables {

const std::vector<VariableRow>& flow_rows() {
  static const std::vector<VariableRow> rows = in_registration_order({
      measured_value_rows(),
      engineering_unit_rows(),
      current_output_rows(),
      flow_processing_rows(),
      sensor_data_rows(),
      system_access_rows(),
  });
  return rows;
}

}  // namespace component::variables
