// The measured process: a flow that moves on its own, whatever the range, the loop current, percent of range
// and frequency output that show it against the range, the totalizer that counts it, and the status bits they
// raise.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hart/unit_conversion.h"
#include "sim/device.h"

namespace sim {

namespace {

// The universal alarm selection code the device reports for its own alarm type: low -> 1 "Lo", high ->
// 0 "Hi", hold (the output keeps its last value) -> 253 "Special", run (no alarm action) -> 251 "None".
std::int32_t alarm_selection_code(int alarm_type) {
  switch (alarm_type) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 253;
    default: return 251;
  }
}

constexpr double kCubicMetrePerHour = 1000.0 / 3600;  // in litres per second

// The flow through the tube, in litres per second: a slow swing with a faster ripple between 3 and
// 51 Cum/h, well inside what the sensor measures (120 Cum/h).
double true_flow_at(double t) {
  using std::numbers::pi;
  return (27.0 + 21.0 * std::sin(2 * pi * t / 120.0) + 3.0 * std::sin(2 * pi * t / 17.0)) * kCubicMetrePerHour;
}

// Loop current of each simulation selection.
std::optional<double> simulated_current(int selection) {
  switch (selection) {
    case 2: return 2.0;
    case 3: return 4.0;
    case 5: return 12.0;
    case 6: return 20.0;
    case 7: return 22.0;
    case 8: return 25.0;
    default: return std::nullopt;
  }
}

void set_bits(hart::ValueStore& values, const wchar_t* name, std::int32_t owned, std::int32_t bits) {
  auto old = static_cast<std::int32_t>(host::to_double(values.get(name)));
  values.set(name, (old & ~owned) | bits);
}

}  // namespace

void Device::update() {
  auto number = [&](const wchar_t* name) { return host::to_double(values_.get(name)); };
  auto whole = [&](const wchar_t* name) { return static_cast<int>(number(name)); };

  const Seconds now = clock_.now();
  const double from = state_.updated.count();
  const double to = std::max(from, now.count());
  state_.updated = Seconds(to);

  const int barrel = whole(L"us_conversion_code");
  // Litres per second of one flow unit; a unit the device does not know counts as the factory's Cum/h.
  const double flow_unit =
      hart::base_units_per_unit(hart::UnitKind::Flow, whole(L"flow_units"), barrel).value_or(kCubicMetrePerHour);
  const double lrv = number(L"flow_lower_range_value"), urv = number(L"flow_upper_range_value");
  const double cutoff = number(L"low_flow_cutoff") * flow_unit;
  const bool zero_return = whole(L"positive_zero_return") != 0;
  auto measured = [&](double litres_per_second) {
    if (zero_return || std::fabs(litres_per_second) < cutoff) return 0.0;
    return litres_per_second;
  };

  auto true_flow = [&](double t) { return process_scale_ * true_flow_at(t + process_lead_.count()); };

  // The outputs see the flow through a first-order filter whose time constant is the damping value; the
  // totalizer counts the undamped flow. Both advance from the last look in steps of at most half a second
  // (at most 2000 steps).
  const double damping = std::max(0.0, number(L"flow_damping_value"));
  if (!state_.damped_flow) state_.damped_flow = true_flow(from);
  if (to > from) {
    int steps = static_cast<int>(std::clamp(std::ceil((to - from) / 0.5), 1.0, 2000.0));
    double h = (to - from) / steps;
    const double follow = damping > 0 ? 1.0 - std::exp(-h / damping) : 1.0;
    for (int i = 0; i < steps; ++i) {
      state_.total_litres += measured(true_flow(from + (i + 0.5) * h)) * h;
      *state_.damped_flow += (true_flow(from + (i + 1) * h) - *state_.damped_flow) * follow;
    }
  }
  if (damping == 0) state_.damped_flow = true_flow(to);

  // Shown in the flow unit; the range only places it between the output's ends.
  const double flow = measured(*state_.damped_flow) / flow_unit;
  const double span = urv - lrv;
  // A span far below the minimum span (which command 35 takes with a warning) would make the percent of
  // range, and the frequency that follows it, numbers no float carries: the device reports them
  // saturated at ten times the range, as its outputs saturate.
  constexpr double kSaturatedPercent = 1000.0;
  const double percent =
      span != 0 ? std::clamp((flow - lrv) / span * 100.0, -kSaturatedPercent, kSaturatedPercent) : 0.0;
  values_.set(L"flow_value", flow);
  values_.set(L"flow_percent_range", percent);

  // Loop current: fixed in multidrop, by command 40 or by a simulation; otherwise it follows the flow.
  const double upper_limit = whole(L"current_range") == 1 ? 25.0 : 20.5;
  const bool multidrop = whole(L"polling_address") != 0;
  auto simulation = simulated_current(whole(L"analog_simulation_select"));
  double current;
  state_.saturated = false;
  if (multidrop) {
    current = 4.0;
  } else if (state_.fixed_current) {
    current = *state_.fixed_current;
  } else if (simulation) {
    current = *simulation;
  } else {
    double f = std::clamp(percent / 100.0, -1.0, 2.0);
    if (whole(L"transfer_function") == 1) f = f > 0 ? std::sqrt(f) : 0.0;
    current = 4.0 + 16.0 * f;
    if (current < 3.8 || current > upper_limit) {
      state_.saturated = true;
      current = std::clamp(current, 3.8, upper_limit);
    }
  }
  values_.set(L"flow_analog_value", current);
  values_.set(L"flow_digital_value", std::max(0.0, percent / 100.0 * number(L"frequency_full_scale_value")));
  const double litres_per_volume =
      hart::base_units_per_unit(hart::UnitKind::Volume, whole(L"pulse_output_units"), barrel).value_or(1000.0);
  values_.set(L"flow_totalisator", state_.total_litres / litres_per_volume);
  values_.set(L"flow_range_status", whole(L"flow_range_switch") != 0 && flow > number(L"flow_range1_value") ? 1 : 0);

  values_.set(L"flow_alarm_select", alarm_selection_code(whole(L"flow_alarm_type")));

  // Mirrors of the unit selections.
  values_.set(L"flow_unit_selected", values_.get(L"flow_units"));
  values_.set(L"pulse_output_unit_selected", values_.get(L"pulse_output_units"));
  values_.set(L"length_unit_selected", values_.get(L"length_units"));

  // Status bits the process owns; any other bit stays as set (a fault being shown).
  set_bits(values_, L"xmtr_specific_status_0", 0x07,
           (zero_return ? 0x01 : 0) | (simulation ? 0x02 : 0) | (whole(L"freq_simulation_select") != 0 ? 0x04 : 0));
  const int epd = whole(L"empty_pipe_control");
  set_bits(values_, L"xmtr_specific_status_3", 0x09, (state_.saturated ? 0x01 : 0) | (epd == 2 || epd == 3 ? 0x08 : 0));
  for (const auto& [name, bits] : forced_status_) {
    if (name != L"device_status") values_.set(name, static_cast<std::int32_t>(whole(name.c_str()) | bits));
  }

  const int code = whole(L"code_entry"), customer = whole(L"customer_code");
  const bool locked = code == -1 || (customer != 0 && code != customer && code != kServiceCode);
  values_.set(L"write_protect", locked ? 1 : 0);
}

void Device::reset() {
  state_.reset_pending = false;
  state_.fixed_current.reset();
  state_.damped_flow.reset();  // the filter starts anew from the flow it sees
  state_.cold_start = true;
  state_.self_test_until = clock_.now() + Seconds(2.0);
  update();
}

}  // namespace sim
