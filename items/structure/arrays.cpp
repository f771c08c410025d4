// The reference arrays: the parameter index map that commands 144 and 145 address the device's
// parameters through, the unit map beside it, the device variables and the dynamic variables.
#include "items/structure/structure_rows.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::structure {

namespace {

// The device's own description source, where a failed element lookup of dynamic_variables is reported.
constexpr std::wstring_view kDeviceSource = LR"(7E\\52\\0101\\T71.DDL)";

// One parameter of the index map: the variable at the index, and the variable holding its unit.
// Indexes come in blocks of sixteen by function group.
struct Parameter {
  // The key of the element in both arrays, not its position in the table. The blocks have gaps:
  // 0x05 is followed by 0x10, which is the seventh entry but keeps index 16. A new parameter
  // therefore takes a free index in its block, and existing indexes must stay as they are because
  // commands address parameters by them.
  std::int32_t index;
  // Item name of the variable. It is a view that owns no text, which is sound here because the
  // rows are filled from string literals that live as long as the program.
  std::wstring_view variable;
  // Also an item name and not a unit text, since it becomes a variable reference just like the
  // field above. Parameters without a unit name the variable unit_none instead of leaving the
  // field empty, so unit_array has an element at each index that variable_array has.
  std::wstring_view unit;
};

// The single source of variable_array and unit_array. Keeping both names in one row means the two
// arrays cannot drift apart: adding or removing a row changes both at the same index. The rows are
// in ascending order of index and no index occurs twice, a rule to keep by hand because nothing
// here checks it.
const std::vector<Parameter>& parameter_map() {
  // Built on the first call, which comes from column() while arrays() is still building its own
  // table. That nesting works because nothing in this table calls back into arrays(). The second
  // call of column() then reads the finished map.
  static const std::vector<Parameter> map = {
      {0x00, L"flow_value", L"flow_unit_selected"},
      {0x01, L"flow_totalisator", L"pulse_output_unit_selected"},
      {0x02, L"flow_units", L"unit_none"},
      {0x03, L"pulse_output_units", L"unit_none"},
      {0x04, L"us_conversion_code", L"unit_none"},
      {0x05, L"length_units", L"unit_none"},
      {0x10, L"flow_range1_value", L"flow_unit_selected"},
      {0x11, L"flow_range_switch", L"unit_none"},
      {0x12, L"flow_range2_value", L"flow_unit_selected"},
      {0x13, L"flow_range_status", L"unit_none"},
      {0x14, L"flow_damping_value", L"unit_sec"},
      {0x15, L"current_range", L"unit_none"},
      {0x16, L"flow_alarm_type", L"unit_none"},
      {0x17, L"analog_simulation_select", L"unit_none"},
      {0x18, L"flow_analog_value", L"unit_mA"},
      {0x20, L"freq_pulse_switch", L"unit_none"},
      {0x21, L"pulse_scaling", L"pulse_output_unit_selected"},
      {0x22, L"max_pulse_width", L"unit_sec"},
      {0x23, L"frequency_full_scale_value", L"unit_Hz"},
      {0x24, L"frequency_upper_range_limit", L"flow_unit_selected"},
      {0x25, L"freq_output_config", L"unit_none"},
      {0x26, L"freq_alarm_select", L"unit_none"},
      {0x27, L"freq_simulation_select", L"unit_none"},
      {0x28, L"flow_digital_value", L"unit_Hz"},
      {0x30, L"relais1_fct_select", L"unit_none"},
      {0x31, L"relais1_switch_on_point", L"flow_unit_selected"},
      {0x32, L"relais1_switch_off_point", L"flow_unit_selected"},
      {0x33, L"relais2_fct_select", L"unit_none"},
      {0x34, L"relais2_switch_on_point", L"flow_unit_selected"},
      {0x35, L"relais2_switch_off_point", L"flow_unit_selected"},
      {0x40, L"assign_batch_variable", L"unit_none"},
      {0x41, L"batch_qty", L"pulse_output_unit_selected"},
      {0x42, L"coarse_qty", L"pulse_output_unit_selected"},
      {0x43, L"comp_qty", L"pulse_output_unit_selected"},
      {0x44, L"batch_status", L"unit_none"},
      {0x45, L"batch_time", L"unit_sec"},
      {0x46, L"batch_cycles", L"unit_none"},
      {0x47, L"reset_batch_cycles", L"unit_none"},
      {0x50, L"totalizer_overflow", L"unit_none"},
      {0x51, L"flow_totalizer_reset", L"unit_none"},
      {0x54, L"display_damping", L"unit_sec"},
      {0x55, L"display_format", L"unit_none"},
      {0x56, L"display_contrast", L"unit_percent"},
      {0x57, L"customer_language", L"unit_none"},
      {0x62, L"aux_fct_select", L"unit_none"},
      {0x63, L"aux_pulse_width", L"unit_ms"},
      {0x70, L"positive_zero_return", L"unit_none"},
      {0x71, L"customer_code", L"unit_none"},
      {0x72, L"code_entry", L"unit_none"},
      {0x73, L"self_check_switch", L"unit_none"},
      {0x76, L"amplifier_sw_version", L"unit_none"},
      {0x77, L"commodule_sw_version", L"unit_none"},
      {0x80, L"low_flow_cutoff", L"flow_unit_selected"},
      {0x81, L"flow_noise_suppression", L"unit_none"},
      {0x82, L"empty_pipe_control", L"unit_none"},
      {0x83, L"empty_pipe_delay", L"unit_none"},
      {0x84, L"flow_mode", L"unit_none"},
      {0x85, L"flow_direction", L"unit_none"},
      {0x88, L"amplifier_mode", L"unit_none"},
      {0x89, L"amplifier_delay", L"unit_none"},
      {0x90, L"sensor_calf_positive", L"unit_none"},
      {0x91, L"sensor_calf_negative", L"unit_none"},
      {0x92, L"sensor_pipe_zero", L"unit_none"},
      {0x93, L"flow_tube_diameter", L"length_unit_selected"},
      {0x94, L"max_sampling_rate", L"unit_Hz"},
      {0x95, L"act_sampling_rate", L"unit_Hz"},
      {0x96, L"flow_sensor_serial_number", L"unit_none"},
      {0x97, L"sensor_empty_pipe_electrode", L"unit_none"},
      {0xA7, L"amp_sw_rev", L"unit_none"},
      {0xA9, L"system_options", L"unit_none"},
  };
  return map;
}

// One column of the parameter map as array elements: plain variable references, no texts.
std::vector<ElementRow> column(std::wstring_view Parameter::*field) {
  // The argument is a pointer to a member of Parameter, so one loop serves both columns. For the
  // row at 0x23, passing &Parameter::variable gives an element naming frequency_full_scale_value,
  // and passing &Parameter::unit gives one naming unit_Hz, both under index 0x23.
  std::vector<ElementRow> elements;
  // The index is copied from the row and not counted, so the gaps of the map survive in the
  // arrays. Both columns use the variable kind because the units are variables as well.
  for (const auto& p : parameter_map()) elements.push_back({p.index, Named{p.*field, host::kVariableRef}});
  return elements;
}

}  // namespace

// Gives the four reference arrays, whose elements come in two forms. Named refers to a fixed item,
// while ElementOf refers to whatever another array holds at an index. The chain for the primary
// variable is dynamic_variables element 1, then transmitter_variables element 0, then the
// collection flow_rate_0. The secondary variable goes from element 2 through element 1 to
// pulse_output_0. The two arrays thus count from different starts, and exchanging the elements of
// transmitter_variables would also exchange the primary and secondary variable.
const std::vector<ArrayRow>& arrays() {
  // The first two rows take their elements from the parameter map and have nullptr in place of a
  // text. Where a text carries several languages, they share one string: the first part has no
  // marker, and |fr|, |de| and |kt| introduce the others, so a bar is a separator and not part of
  // the wording. The position inside an ElementOf is for the log: 1964 and 32 are the line and
  // column reported if that lookup fails. kDeviceSource is a raw string, so its doubled
  // backslashes appear doubled in the logged path.
  static const std::vector<ArrayRow> rows = {
      {L"variable_array", nullptr, column(&Parameter::variable)},
      {L"unit_array", nullptr, column(&Parameter::unit)},
      {L"transmitter_variables",
       L"Field Device Variable- Digital measurement that changes with respect to time without user intervention.|fr|Variable d'instrument- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur.|de|Feldgeräte Variable- digitaler Meßwert der ohne Zutun des Bedieners zeitweise seinen Wert ändern kann.|kt|fwi-rudodebaisu bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn.",
       {
           {0, Named{L"flow_rate_0", host::kCollectionRef},
            L"Flo rate|fr|Débit|de|Durchflußrate|kt|ryuuryou re-to",
            L"Flow Sensor - Hardware that measures flow rate."},
           {1, Named{L"pulse_output_0", host::kCollectionRef},
            L"FO1 Puls out freq|fr|Fréquence sortie|de|Impuls Freq.ausg|kt|.b.FO1 .e.parususyuturyoku syuuhasuu",
            L"Pulse output - scaled frequency output from 0-10000 Hz, linear with input."},
       }},
      // Primary and secondary variable: whatever transmitter_variables holds at 0 and 1 when asked.
      // There is no element 0.
      {L"dynamic_variables",
       L"Dynamic Variable- Digital measurement that changes with respect to time without user intervention.|fr|Variable dynamique- Mesure numérique qui varie dans le temps sans intervention de l'utilisateur.|de|Dynamische Variable- digitaler Meßwert der ohne Zutun des Bedieners zeitweise seinen Wert ändern kann.|kt|dainamiltuku bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn.",
       {
           {1, ElementOf{L"transmitter_variables", 0, {kDeviceSource, 1964, 32}},
            L"PV|fr|VP|de|PV|kt|.b.PV.e.",
            L"Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal operating modes.|fr|Variable primaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 1 (si elle existe).|de|Hauptvariable- digitaler Meßwert der den analogen Ausgang Nr.1 steuert (falls vorhanden), bei normaler Betriebsart.|kt|itizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.1.e.no dezitaruhyouzidesu."},
           {2, ElementOf{L"transmitter_variables", 1, {kDeviceSource, 1965, 32}},
            L"SV|fr|SV|de|SV|kt|.b.SV.e.",
            L"Secondary Variable- Digital representation that tracks the Analog Output(if it exists) Number 2, under normal operating modes.|fr|Variable secondaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 2 (si elle existe).|de|Zweite Variable- digitaler Meßwert der den analogen Ausgang Nr.2 steuert (falls vorhanden), bei normaler Betriebsart.|kt|nizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.2.e.no dezitaruhyouzidesu."},
       }},
  };
  // The reference stays valid until the program ends, and later calls return the same table
  // without building the columns again. The elements of dynamic_variables are stored here only as
  // an array name and an index, so building this table needs no host and looks nothing up.
  return rows;
}

}  // namespace component::structure
// clang-format on
