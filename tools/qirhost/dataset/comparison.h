// Two configurations side by side, as an engineer checks a device against its saved configuration: the
// identity first, then each value that differs, in the order the printed configuration shows them.
// Values are compared as the device keeps them, so a configuration read from a device always equals
// that device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "tools/qirhost/dataset/data_set.h"

namespace qirhost {

// A menu of the printed configuration that lists values, with its label and its variables in order.
struct PrintedMenu {
  std::string label;
  std::vector<std::wstring> variables;
};

// A key of the data set's device block whose values differ.
struct IdentityDifference {
  std::string key;  // "tag", "device_id", ...
  std::string label;
  Json a;  // a number, or a text for the tag
  Json b;
};

struct ValueDifference {
  std::wstring name;
  std::string label;
  std::optional<std::string> menu;  // the label of the printed menu that lists it first
  bool context = false;             // read only to decide other values' attributes
  // Nothing where that side holds no value of the variable.
  std::optional<DataSetValue> a;
  std::optional<DataSetValue> b;
};

struct Comparison {
  std::vector<IdentityDifference> identity;
  // Configuration values in the order of the printed menus, then those no printed menu lists (in the
  // data sets' order), then the context values.
  std::vector<ValueDifference> values;

  bool equal() const { return identity.empty() && values.empty(); }
};

// Whether the device would hold the same value: a floating-point value in single precision, a text
// without its trailing blanks and in capitals (packed ASCII has no small letters).
bool same_as_stored(const hart::VariableDef& def, const host::Variant& a, const host::Variant& b);

Comparison compare_data_sets(const DataSet& a, const DataSet& b, const std::vector<PrintedMenu>& printed,
                             hart::Definitions& definitions);

}  // namespace qirhost
