// Whether the values of a data set are values the component accepts for their variables under the data
// set's own values: ranges, enumeration entries, text lengths and characters, dates. Every value that comes
// from a file or a person goes through the host's one value checker; this is where a data set's values
// meet it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "tools/qirhost/dataset/data_set.h"

namespace qirhost {

// What the component says of one value of a data set under all of the data set's values.
struct ValueVerdict {
  std::wstring name;
  bool valid = true;                   // a value that is not valid is kept, and never written
  std::optional<std::string> refusal;  // why the component does not accept it (only for valid values)
};

// One verdict per value of the data set, in its order; context values (which are only read) always
// pass. While it judges, the component computes from the data set's values; the session's own values are
// as they were afterwards.
std::vector<ValueVerdict> judge_values(const DataSet& data_set, hart::Definitions& definitions);

// Throws DataSetError naming the first value the component does not accept and what it accepts.
void check_values_against_component(const DataSet& data_set, hart::Definitions& definitions);

}  // namespace qirhost
