// A value with a unit is a quantity: the number alone means nothing without the code its unit variable
// holds (and, for gallons and barrels, the barrel kind). What the host compares, converts and plans is
// the quantity, as the device itself converts what it holds when a unit or the barrel kind changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "hart/value_store.h"

namespace hart {

// The device's barrel kind: it sizes the barrel units of every unit variable.
inline constexpr const wchar_t* kBarrelKind = L"us_conversion_code";

class Quantities {
 public:
  explicit Quantities(std::vector<UnitRelationDef> relations) : relations_(std::move(relations)) {}

  // The unit variable that governs `name`; nothing for a value without one.
  std::optional<std::wstring> unit_of(const std::wstring& name) const;
  // Whether changing `name` changes what the numbers of other values mean: a unit variable, or the
  // barrel kind.
  bool changes_units(const std::wstring& name) const;
  // The values whose quantity a change of `name` leaves unchanged only if their numbers are converted.
  std::vector<std::wstring> converted_by(const std::wstring& name) const;

  // `value` of `name`, held with the units of `from`, as a number with the units of `to` (the same
  // quantity); the number itself where `name` has no unit variable or the units are the same; nothing
  // where a unit code is none the host knows how to convert.
  std::optional<double> in_units_of(const std::wstring& name, double value, const ValueStore& from,
                                    const ValueStore& to) const;

 private:
  std::vector<UnitRelationDef> relations_;
};

// Two numbers for the same quantity agree when they do to single precision: a relative difference of at
// most 1e-6 (conversions are not exact in binary).
bool same_quantity(double a, double b);

}  // namespace hart
