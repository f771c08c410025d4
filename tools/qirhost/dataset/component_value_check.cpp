#include "tools/qirhost/dataset/component_value_check.h"

namespace qirhost {

void check_values_against_component(const DataSet& /*data_set*/, hart::Definitions& /*definitions*/) {
  // The host's value checker (range, enumeration and text checks) is not shared yet; until it is, a data
  // set's values are checked for their shape only, by the reader.
}

}  // namespace qirhost
