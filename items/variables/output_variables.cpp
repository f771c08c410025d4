// The output, batching and operation variables: the groups of their own files, in registration order.
#include "items/variables/device_variable_groups.h"

namespace component::variables {

const std::vector<VariableRow>& output_rows() {
  static const std::vector<VariableRow> rows = in_registration_order({
      frequency_output_rows(),
      relay_rows(),
      batching_rows(),
      totalizer_rows(),
      local_display_rows(),
      auxiliary_input_rows(),
  });
  return rows;
}

}  // namespace component::variables
