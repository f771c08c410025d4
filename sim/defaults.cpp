// The device as it leaves the factory: identity, tag data, units, ranges and settings. Values the table does
// not name take the first value their type allows (the first enumeration entry, 0 within the limits).
#include <algorithm>
#include <set>

#include "sim/device.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace sim {

namespace {


struct Default {
  const wchar_t* name;
  Variant value;
};

const std::vector<Default>& factory_values() {
  static const std::vector<Default> table = {
      // Identity (command 0).
      {L"manufacturer_id", 126}, {L"device_type", 82}, {L"request_preambles", 5}, {L"universal_revision", 5},
      {L"transmitter_revision", 1}, {L"software_revision", 2}, {L"hardware_revision", 1},
      {L"physical_signaling_code", 0}, {L"device_flags", 0}, {L"device_id", 0x123456},
      // Tag data and HART settings.
      {L"polling_address", 0}, {L"tag", WText(L"FT-101")}, {L"descriptor", WText(L"MAGMETER RACK")},
      {L"message", WText(L"SIMULATED HART 5 FLOWMETER")}, {L"date", WText(L"2024-06-15")},
      {L"private_label_distributor", 250}, {L"final_assembly_number", 482}, {L"response_preambles", 5},
      {L"burst_command_number", 1}, {L"burst_mode_select", 0},
      // Primary variable: flow in cubic metres per hour on a 50 mm tube.
      {L"flow_units", 19}, {L"pulse_output_units", 43}, {L"length_units", 49}, {L"us_conversion_code", 2},
      {L"flow_lower_range_value", 0.0}, {L"flow_upper_range_value", 60.0}, {L"flow_range1_value", 60.0},
      {L"flow_range2_value", 30.0}, {L"flow_upper_sensor_limit", 120.0}, {L"flow_lower_sensor_limit", -120.0},
      {L"flow_minimum_span", 1.2}, {L"flow_damping_value", 1.0}, {L"low_flow_cutoff", 0.3},
      {L"flow_sensor_serial_number", 0x00ABCD}, {L"transfer_function", 0}, {L"flow_alarm_select", 1},
      {L"current_range", 3}, {L"flow_alarm_type", 0}, {L"analog_simulation_select", 0},
      // Frequency and pulse output, relays, batching, display.
      {L"frequency_full_scale_value", 1000.0}, {L"frequency_upper_range_limit", 60.0}, {L"pulse_scaling", 1.0},
      {L"max_pulse_width", 0.05}, {L"relais1_switch_on_point", 50.0}, {L"relais1_switch_off_point", 45.0},
      {L"relais2_switch_on_point", 5.0}, {L"relais2_switch_off_point", 4.0}, {L"batch_qty", 10.0},
      {L"coarse_qty", 9.0}, {L"comp_qty", 0.1}, {L"batch_time", 60.0}, {L"display_damping", 1.0},
      {L"display_contrast", 50}, {L"aux_pulse_width", 100},
      // Access codes: no customer code, so no write protection.
      {L"customer_code", 0}, {L"code_entry", 0},
      // Versions and sensor data.
      {L"amplifier_sw_version", WText(L"V2.04.00")}, {L"commodule_sw_version", WText(L"V1.10.00")},
      {L"amp_sw_rev", 30200}, {L"sensor_calf_positive", 1.0}, {L"sensor_calf_negative", 1.0},
      {L"sensor_pipe_zero", 0}, {L"flow_tube_diameter", 50.0}, {L"max_sampling_rate", 50.0},
      {L"act_sampling_rate", 25.0}, {L"sensor_empty_pipe_electrode", 1}, {L"amplifier_delay", 100},
      // Status.
      {L"xmtr_specific_status_0", 0}, {L"xmtr_specific_status_1", 0}, {L"xmtr_specific_status_2", 0},
      {L"xmtr_specific_status_3", 0}, {L"response_code", 0}, {L"device_status", 0},
  };
  return table;
}

bool integral(hart::TypeKind kind) {
  return kind != hart::TypeKind::Float && kind != hart::TypeKind::PackedAscii && kind != hart::TypeKind::Date;
}

// A factory value in the variant its type travels as; a value the table lacks from the type alone.
Variant typed(const hart::VariableDef& def, const Variant* given) {
  if (given) {
    if (def.type.kind == hart::TypeKind::Float) return host::to_double(*given);
    if (integral(def.type.kind) && host::is_number(*given)) return static_cast<std::int32_t>(host::to_double(*given));
    return *given;
  }
  switch (def.type.kind) {
    case hart::TypeKind::PackedAscii: return WText();
    case hart::TypeKind::Date: return WText(L"2024-01-01");
    case hart::TypeKind::BitEnumerated: return std::int32_t{0};
    case hart::TypeKind::Enumerated:
    case hart::TypeKind::Index:
      if (!def.entries.empty()) return def.entries.front().first;
      return std::int32_t{0};
    default: {
      double v = std::clamp(0.0, def.min.value_or(-1e300), def.max.value_or(1e300));
      if (def.type.kind == hart::TypeKind::Float) return v;
      return static_cast<std::int32_t>(v);
    }
  }
}

}  // namespace

void Device::fill_defaults() {
  // The variables the device carries: every one a command layout names, directly or through the index map.
  std::set<WText> carried;
  auto collect = [&](const CommandDef& def) {
    for (const auto* items : {&def.request, &def.reply})
      for (const auto& item : *items)
        if (!item.variable.empty()) carried.insert(item.variable);
  };
  const Variant saved_index = values_.get(L"variable_array_index");
  for (int number : definitions_.command_numbers()) {
    auto def = definitions_.command(number, values_);
    if (!def) continue;
    collect(*def);
    for (const auto& item : def->request) {
      if (!item.index) continue;
      auto index = definitions_.variable(item.variable, values_);
      if (!index) continue;
      for (const auto& [value, text] : index->entries) {
        values_.set(item.variable, value);
        if (auto indexed = definitions_.command(number, values_)) collect(*indexed);
      }
    }
  }
  if (host::is_empty(saved_index)) values_.erase(L"variable_array_index");
  else values_.set(L"variable_array_index", saved_index);

  std::map<WText, const Variant*> table;
  for (const auto& d : factory_values()) table.emplace(d.name, &d.value);
  for (const auto& name : carried) {
    if (values_.contains(name)) continue;
    auto def = definitions_.variable(name, values_);
    if (!def) continue;
    auto it = table.find(name);
    values_.set(name, typed(*def, it == table.end() ? nullptr : it->second));
  }
  // Factory values of variables no layout names (kept for the device's own rules).
  for (const auto& d : factory_values())
    if (!values_.contains(d.name)) values_.set(d.name, d.value);
}

}  // namespace sim
// clang-format on
