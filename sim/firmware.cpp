#include "sim/firmware.h"

#include <cmath>

#include "hart/unit_conversion.h"
#include "sim/sensor_limits.h"
#include "sim/unit_changes.h"

namespace sim {

namespace {

// Range values the device keeps as one: the upper range value is range 1.
const std::pair<const wchar_t*, const wchar_t*> kSameValue[] = {{L"flow_upper_range_value", L"flow_range1_value"},
                                                                {L"flow_range1_value", L"flow_upper_range_value"}};

bool contains(const Decoded& request, const WText& name) {
  for (const auto& item : request.items)
    if (item.variable == name && !item.info) return true;
  return false;
}

}  // namespace

Variant Firmware::value(const Decoded& request, const WText& name) const {
  for (const auto& item : request.items)
    if (item.variable == name) return item.value;
  return {};
}

int Firmware::write_protection() { return host::to_double(d_.values_.get(L"write_protect")) != 0 ? listed(7) : 0; }

int Firmware::check_values(const Decoded& request) {
  for (const auto& item : request.items) {
    if (item.info || item.variable.empty()) continue;
    auto def = d_.definitions_.variable(item.variable, d_.values_);
    if (!def) return 6;
    if (!def->writable) return listed(16, 2);
    const double v = host::to_double(item.value);
    if (def->type.kind == hart::TypeKind::Enumerated) {
      bool known = false;
      for (const auto& [value, text] : def->entries) known = known || value == v;
      if (!known) return listed(2, 2);
    }
    const bool single = def->type.kind == hart::TypeKind::Float;
    if (single && !std::isfinite(v)) return listed(2, 2);
    // A float travels in single precision: a limit such as 0.01 is compared as the device holds it.
    auto limit = [single](double l) { return single ? static_cast<double>(static_cast<float>(l)) : l; };
    if (def->min && v < limit(*def->min)) return listed(4, listed(2, 2));
    if (def->max && v > limit(*def->max)) return listed(3, listed(2, 2));
  }
  return 0;
}

void Firmware::apply(const Decoded& request) {
  hart::Codec::store(request, d_.values_);
  for (const auto& [from, to] : kSameValue)
    if (contains(request, from)) d_.values_.set(to, d_.values_.get(from));
}

int Firmware::run(Decoded& request) {
  switch (command_.number) {
    case 11: {
      // Only the device whose tag matches answers.
      auto tag = value(request, L"tag");
      return host::equal_values(tag, d_.values_.get(L"tag")) ? 0 : -1;
    }
    case 35: return write_range(request);
    case 38:
      if (int rc = write_protection()) return rc;
      d_.state_.config_changed = false;
      return 0;
    case 40: return fixed_current(request);
    case 42: d_.state_.reset_pending = true; return 0;
    case 44: return units(request);
    case 45: return trim(request, 4.0);
    case 46: return trim(request, 20.0);
    case 48: return d_.clock_.now() < d_.state_.self_test_until ? 8 : 0;  // update in progress
    case 59: {
      if (int rc = write_protection()) return rc;
      double n = host::to_double(value(request, L"response_preambles"));
      if (n < 2) return listed(4);
      if (n > 20) return listed(3);
      break;
    }
    case 109: {
      double mode = host::to_double(value(request, L"burst_mode_select"));
      if (mode != 0 && mode != 1) return listed(2);
      break;
    }
    case 144: return member(request, false);
    case 145: return member(request, true);
    default: break;
  }
  if (command_.operation != hart::Operation::Write) return 0;
  if (int rc = write_protection()) return rc;
  if (int rc = check_values(request)) return rc;
  apply(request);
  changed();
  return 0;
}

int Firmware::write_range(Decoded& request) {
  if (int rc = write_protection()) return rc;
  // Frame order: range units (INFO), upper range value, lower range value.
  if (request.items.size() < 3) return 5;
  const int barrel = static_cast<int>(number(L"us_conversion_code"));
  // Values in the given unit, kept in the current one.
  auto factor = hart::conversion_factor(hart::UnitKind::Flow, static_cast<int>(host::to_double(request.items[0].value)),
                                        static_cast<int>(number(L"flow_units")), barrel);
  if (!factor) return listed(2);
  const double upper = host::to_double(request.items[1].value) * *factor;
  const double lower = host::to_double(request.items[2].value) * *factor;
  if (!std::isfinite(upper) || !std::isfinite(lower)) return listed(2);  // no range ends at NaN or infinity
  const SensorLimits limits = sensor_limits(d_.values_);
  auto outside = [&](double v) { return v > limits.upper || v < limits.lower; };
  if (outside(upper) && outside(lower)) return listed(13);
  if (lower > limits.upper) return listed(9);
  if (lower < limits.lower) return listed(10);
  if (upper > limits.upper) return listed(11);
  if (upper < limits.lower) return listed(12);
  if (lower >= upper) {
    // The end that moved is the one at fault: an upper range value brought down to the lower is too low.
    const bool upper_moved = upper != number(L"flow_upper_range_value") && lower == number(L"flow_lower_range_value");
    return listed(upper_moved ? 12 : 9);
  }
  d_.values_.set(request.items[1].variable, upper);
  d_.values_.set(request.items[2].variable, lower);
  d_.values_.set(L"flow_range1_value", upper);
  changed();
  return upper - lower < limits.minimum_span ? listed(14) : 0;  // span too small: taken, with a warning
}

int Firmware::fixed_current(Decoded& request) {
  if (int rc = write_protection()) return rc;
  if (number(L"polling_address") != 0) return listed(11);  // multidrop: the loop current stays at 4 mA
  if (request.items.empty()) return 5;
  const double level = host::to_double(request.items[0].value);
  if (level == 0) {
    d_.state_.fixed_current.reset();  // 0 leaves fixed current mode
    return 0;
  }
  const double upper = number(L"current_range") == 1 ? 25.0 : 20.5;
  if (!std::isfinite(level) || level > upper) return listed(3);
  if (level < 3.8) return listed(4);
  d_.state_.fixed_current = level;
  return 0;
}

int Firmware::trim(Decoded& request, double nominal) {
  if (int rc = write_protection()) return rc;
  if (number(L"polling_address") != 0) return listed(11);
  if (!d_.state_.fixed_current) return listed(9);  // trims need the loop current fixed
  if (request.items.empty()) return 5;
  const double measured = host::to_double(request.items[0].value);
  // A trim corrects the output by at most 1 mA around its end point.
  if (!std::isfinite(measured) || measured > nominal + 1.0) return listed(3);
  if (measured < nominal - 1.0) return listed(4);
  const double level = *d_.state_.fixed_current;
  if (nominal < 12.0)
    d_.state_.trim_offset += level - measured;
  else if (measured != 0)
    d_.state_.trim_gain *= level / measured;
  changed();
  return 0;
}

int Firmware::units(Decoded& request) {
  if (int rc = write_protection()) return rc;
  if (int rc = check_values(request)) return rc;
  if (request.items.empty()) return 5;
  if (!convert_for_unit_change(d_.values_, request.items[0].variable, request.items[0].value)) return listed(2);
  apply(request);
  changed();
  return 0;
}

int Firmware::member(Decoded& request, bool write) {
  // Frame order: index (INFO, INDEX), then for a write the unit and the value of the parameter.
  if (!write) return 0;
  if (int rc = write_protection()) {
    // Entering the code is how write protection is lifted: the code entry is always taken.
    bool code = false;
    for (const auto& item : request.items) code = code || item.variable == L"code_entry";
    if (!code) return rc;
  }
  if (request.items.size() < 3) return 5;
  const auto& unit = request.items[1];
  const auto& parameter = request.items[2];
  // The unit must be the one the parameter is shown in now.
  if (!unit.variable.empty() && !host::equal_values(unit.value, d_.values_.get(unit.variable))) return listed(2);
  Decoded value_only;
  value_only.items.push_back(parameter);
  if (int rc = check_values(value_only)) return rc;

  switch (flow_bound(d_.values_, parameter.variable, host::to_double(parameter.value))) {
    case FlowBound::TooHigh: return listed(3);
    case FlowBound::TooLow: return listed(4);
    case FlowBound::Inside: break;
  }
  if (!convert_for_unit_change(d_.values_, parameter.variable, parameter.value)) return listed(2);
  apply(value_only);
  // Requests that act rather than configure.
  if (parameter.variable == L"flow_totalizer_reset" && host::to_double(parameter.value) != 0) {
    d_.state_.total_litres = 0;
    d_.values_.set(L"totalizer_overflow", 0);
    d_.values_.set(parameter.variable, 0);
    return 0;
  }
  if (parameter.variable == L"reset_batch_cycles" && host::to_double(parameter.value) != 0) {
    d_.values_.set(L"batch_cycles", 0);
    d_.values_.set(parameter.variable, 0);
    return 0;
  }
  if (parameter.variable != L"code_entry") changed();
  return 0;
}

}  // namespace sim
