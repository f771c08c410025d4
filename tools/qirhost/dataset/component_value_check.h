// Whether the values of a data set are values the component accepts for their variables under the data
// set's own values: ranges, enumeration entries, text lengths. Every value that comes from a file or a
// person goes through the host's one value checker; this is where a data set's values meet it.
#pragma once

#include "hart/definitions.h"
#include "tools/qirhost/dataset/data_set.h"

namespace qirhost {

// Throws DataSetError naming the first value the component does not accept.
void check_values_against_component(const DataSet& data_set, hart::Definitions& definitions);

}  // namespace qirhost
