#include "sim/unit_changes.h"

#include <optional>
#include <vector>

#include "hart/unit_conversion.h"

namespace sim {

namespace {

using hart::UnitKind;

// Each unit selection and the values the device holds in the unit it selects. The flow value and the
// totalizer are not among them: the process shows them anew in the unit in force.
struct UnitSelection {
  const wchar_t* variable;
  UnitKind kind;
  std::vector<const wchar_t*> values;
};

const UnitSelection kSelections[] = {
    {L"flow_units",
     UnitKind::Flow,
     {L"flow_lower_range_value", L"flow_upper_range_value", L"flow_range1_value", L"flow_range2_value",
      L"flow_upper_sensor_limit", L"flow_lower_sensor_limit", L"flow_minimum_span", L"low_flow_cutoff",
      L"frequency_upper_range_limit", L"relais1_switch_on_point", L"relais1_switch_off_point",
      L"relais2_switch_on_point", L"relais2_switch_off_point"}},
    {L"pulse_output_units", UnitKind::Volume, {L"pulse_scaling", L"batch_qty", L"coarse_qty", L"comp_qty"}},
    {L"length_units", UnitKind::Length, {L"flow_tube_diameter"}},
};

constexpr const wchar_t* kBarrelKind = L"us_conversion_code";

// A unit code or barrel kind as the device reads it; nothing for a value that is no whole number.
std::optional<int> code_of(const host::Variant& value) {
  if (!host::is_number(value)) return std::nullopt;
  const double number = host::to_double(value);
  if (!(number >= -1e6 && number <= 1e6) || number != static_cast<int>(number)) return std::nullopt;
  return static_cast<int>(number);
}

void scale(hart::ValueStore& values, const UnitSelection& selection, double factor) {
  for (const wchar_t* name : selection.values)
    if (values.contains(name)) values.set(name, host::to_double(values.get(name)) * factor);
}

}  // namespace

bool convert_for_unit_change(hart::ValueStore& values, const host::WText& variable, const host::Variant& new_value) {
  const int barrel = code_of(values.get(kBarrelKind)).value_or(-1);
  for (const UnitSelection& selection : kSelections) {
    if (variable != selection.variable) continue;
    auto to = code_of(new_value);
    if (!to || !hart::base_units_per_unit(selection.kind, *to, barrel)) return false;
    if (auto from = code_of(values.get(selection.variable)))
      if (auto factor = hart::conversion_factor(selection.kind, *from, *to, barrel)) scale(values, selection, *factor);
    return true;
  }
  if (variable != kBarrelKind) return true;
  auto to = code_of(new_value);
  if (!to || *to < 0 || *to >= hart::kBarrelKinds) return false;
  for (const UnitSelection& selection : kSelections)
    if (auto unit = code_of(values.get(selection.variable)))
      if (hart::depends_on_barrel_kind(selection.kind, *unit))
        if (auto factor = hart::barrel_kind_factor(selection.kind, *unit, barrel, *to))
          scale(values, selection, *factor);
  return true;
}

}  // namespace sim
