// Whether the values of a data set are values the component accepts for their variables under the data
// set's own values: ranges, enumeration entries, text lengths and characters, dates. Every value that comes
// from a file or a person goes through the host's one value checker; this is where a data set's values
// meet it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "tools/qirhost/engine/dataset/data_set.h"

namespace qirhost {

// The component computes a variable's range, handling, validity and entries from the values its session
// holds, not from the values handed to it: while a data set is judged, the session holds the data set's
// values (over what it held, which it holds again afterwards).
class DataSetValuesHeld {
 public:
  DataSetValuesHeld(hart::Definitions& definitions, const DataSet& data_set);
  ~DataSetValuesHeld();
  DataSetValuesHeld(const DataSetValuesHeld&) = delete;
  DataSetValuesHeld& operator=(const DataSetValuesHeld&) = delete;

  const hart::ValueStore& values() const { return *store_; }

 private:
  hart::ValueStore own_;
  hart::ValueStore* store_ = nullptr;
  hart::ValueStore held_;
};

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
