/*
 * Converts numbers between two value stores whose unit variables may hold different codes. The
 * unit relations tell which unit variable governs a value; its code is read from both stores,
 * turned into a size in base units, and the number is scaled by the ratio of the two sizes. The
 * barrel kind acts as a second input to every such size.
 */
#include "hart/quantities.h"

#include <algorithm>
#include <cmath>

#include "hart/unit_conversion.h"

namespace hart {
namespace {

std::optional<int> code_in(const ValueStore& values, const std::wstring& name) {
  const host::Variant value = values.get(name);
  if (!host::is_number(value)) return std::nullopt;
  return static_cast<int>(host::to_double(value));
}

}  // namespace

std::optional<std::wstring> Quantities::unit_of(const std::wstring& name) const {
  for (const auto& relation : relations_)
    if (std::find(relation.dependents.begin(), relation.dependents.end(), name) != relation.dependents.end())
      return relation.unit;
  return std::nullopt;
}

bool Quantities::changes_units(const std::wstring& name) const {
  if (name == kBarrelKind) return true;
  return std::any_of(relations_.begin(), relations_.end(), [&](const auto& relation) { return relation.unit == name; });
}

// For the barrel kind this gives the dependents of every relation, even those in litres, whose
// number the conversion then leaves in effect unchanged. A value listed in two matching relations
// appears twice.
std::vector<std::wstring> Quantities::converted_by(const std::wstring& name) const {
  std::vector<std::wstring> names;
  for (const auto& relation : relations_)
    if (name == kBarrelKind || relation.unit == name)
      names.insert(names.end(), relation.dependents.begin(), relation.dependents.end());
  return names;
}

std::optional<double> Quantities::in_units_of(const std::wstring& name, double value, const ValueStore& from,
                                              const ValueStore& to) const {
  const auto unit = unit_of(name);
  if (!unit) return value;
  const auto from_code = code_in(from, *unit), to_code = code_in(to, *unit);
  if (!from_code || !to_code) return std::nullopt;
  // A missing barrel kind becomes -1, which matches no kind, so only gallon and barrel units fail
  // to convert without it.
  const int from_barrel = code_in(from, kBarrelKind).value_or(-1);
  const int to_barrel = code_in(to, kBarrelKind).value_or(-1);
  // Equal codes return before the unit table is consulted, so a code the table lacks still passes
  // when both sides agree.
  if (*from_code == *to_code && from_barrel == to_barrel) return value;
  const auto kind = unit_kind(*from_code);
  if (!kind) return std::nullopt;
  const auto from_size = base_units_per_unit(*kind, *from_code, from_barrel);
  // The target code is looked up under the source's kind, so a flow code against a volume code
  // gives nothing.
  const auto to_size = base_units_per_unit(*kind, *to_code, to_barrel);
  if (!from_size || !to_size) return std::nullopt;
  // For example, 60 in code 17 (L/min) to code 24 (L/s) is 60 * (1/60) / 1 = 1.
  return value * *from_size / *to_size;
}

bool same_quantity(double a, double b) {
  if (a == b) return true;
  // The tolerance scales with the larger magnitude, so zero agrees only with zero.
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace hart
