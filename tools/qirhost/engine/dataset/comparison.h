// Two configurations side by side, as an engineer checks a device against its saved configuration: the
// identity first, then each value that differs, in the order the printed configuration shows them.
// Values are compared as the device keeps them, so a configuration read from a device always equals
// that device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "hart/quantities.h"
#include "tools/qirhost/engine/dataset/data_set.h"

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
  // Values that differ but are valid on neither side (a second range while dual range is off on both):
  // not in effect, so no difference, but shown.
  std::vector<ValueDifference> not_in_effect;

  bool equal() const { return identity.empty() && values.empty(); }
};

// Whether the device would hold the same value: a floating-point value in single precision, a text
// without its trailing blanks and in capitals (packed ASCII has no small letters).
bool same_as_stored(const hart::VariableDef& def, const host::Variant& a, const host::Variant& b);

// The same, for values each held with its own units (`a_units`, `b_units` hold the unit variables and the
// barrel kind of each side): a value with a unit is compared as a quantity, converted into A's units, to
// single precision.
bool same_quantity_as_stored(const hart::VariableDef& def, const hart::Quantities& quantities, const host::Variant& a,
                             const hart::ValueStore& a_units, const host::Variant& b, const hart::ValueStore& b_units);

// The values of a data set, as the session holds a device's.
hart::ValueStore values_of(const DataSet& data_set);

Comparison compare_data_sets(const DataSet& a, const DataSet& b, const std::vector<PrintedMenu>& printed,
                             hart::Definitions& definitions);

}  // namespace qirhost
