// Data of the flow tube. They are set when the sensor is commissioned, so the host may change them only
// while `code_entry` holds the service code; otherwise they are read-only.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Must stay within -1 to 9999, the limits that system_access_rows sets for code_entry; a code
// outside them could not be entered within those limits, and the sensor data would stay read-only.
// It must also differ from 0, because an empty code_entry compares as 0 and would then unlock the
// data.
constexpr std::int32_t kServiceCode = 3071;

// Only the service code unlocks; -1 (locked), 0 and every other code leave the data read-only.
Handling service_level(const Context& c) {
  // The test is for equality, so a neighbouring or higher code does not unlock anything. Nothing
  // is remembered between calls: code_entry is read each time the hook runs, and a changed entry
  // takes effect at the next evaluation. customer_code plays no part in this decision.
  return value_is(c, L"code_entry", kServiceCode) ? Handling::ReadWrite : Handling::ReadOnly;
}

// The line size is shown in whole millimetres (2 to 2000 mm) or in inches to four places (1/12 in to
// 78 in); the unit is read afresh for each attribute.
void line_size_in_unit(const Context& c, host::IVariableType& type) {
  // The lambda reads length_units at each of its four calls below. Storing the result in a bool
  // would look equivalent but would cut four host reads to one and change the call sequence that
  // the host observes. Only 49 selects millimetres; 47, an empty value or any other code takes the
  // inch branch.
  auto millimetres = [&] { return value_is(c, L"length_units", 49); };
  type.DisplayFormat(millimetres() ? L".0f" : L".4f");
  // The widths just hold the largest permitted values: 2000 takes four characters, and 78.0000
  // takes seven including the decimal point. Raising a limit below by one digit therefore calls
  // for a wider format here.
  type.EditFormat(millimetres() ? L"4.0f" : L"7.4f");
  // The smallest size depends on the unit, so it can't be a fixed value in the row; 0.08333 is
  // 1/12 in cut to five places.
  type.MinValue(0, millimetres() ? i2(2) : r8(0.08333));
  // The two ranges are set separately and are not conversions of each other: 78 in is 1981.2 mm, a
  // little less than the 2000 mm allowed in the metric branch. Changing one limit leaves the other
  // unit as it was.
  type.MaxValue(0, millimetres() ? i2(2000) : i2(78));
}

// The actual sampling rate may not exceed the sensor's maximum, which is passed on as the host holds it.
void sampling_rate_up_to_maximum(const Context& c, host::IVariableType& type) {
  type.DisplayFormat(L".1f");
  // Four characters with one decimal hold 60.0, the highest value that the limits of
  // max_sampling_rate permit.
  type.EditFormat(L"4.1f");
  // The same lower limit of 1 applies to max_sampling_rate, so a maximum kept within its own
  // limits leaves at least the single value 1 to choose here.
  type.MinValue(0, i2(1));
  // The limit is looked up whenever the hook runs: with max_sampling_rate at 25 the upper limit is
  // 25, and after a change to 40 the next evaluation gives 40. A fixed .max in the row could not
  // follow such a change.
  type.MaxValue(0, current_value(c.kernel, L"max_sampling_rate"));
}

}  // namespace

// Each row carries service_level as its handling hook, and that hook alone ties a row to the
// service code; a sensor value added without it would not be locked. flow_tube_diameter and
// act_sampling_rate give only the kind in their type, because their formats and limits come from
// hooks that depend on other variables.
std::vector<VariableRow> sensor_data_rows() {
  // Other rules rest on these rows by name. The hooks in flow_processing_rows treat
  // sensor_empty_pipe_electrode at 1 (Yes) as the condition for empty pipe detection, and
  // act_sampling_rate takes its upper limit from max_sampling_rate. The line size in turn depends
  // on length_units from engineering_unit_rows. The edit formats fit the fixed limits: 2.0000
  // fills the six characters of a calibration factor, and -1000 fills the five of the zero point.
  return {
      {.name = L"flow_sensor_serial_number",
       .label = L"PV Snsr s/n|fr|N° série capt VP|de|PV Sens. Seriennr|kt|.b.PV .e.sennsa- .b.S/N.e.",
       .help = L"Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation "
               L"or Field Device variable is primarily derived."
               L"|fr|Numéro de série du capteur- Identifie de façon unique le capteur dont sont principalement "
               L"dérivées la valeur numérique ou la variable de l'appareil de terrain."
               L"|de|Sensor-Seriennummer- Kennzeichnet eindeutig den Sensor, von dem der Digitalwert bzw. die "
               L"Feldgerätevariable hauptsächlich abgeleitet wird.",
       .class_flags = {kDevice},
       .type = {.kind = TypeKind::Unsigned, .size = 3, .display_format = L"6u", .edit_format = L"6u"},
       .hooks = {.handling = service_level}},

      {.name = L"sensor_calf_positive",
       .label = L"Calf pos|049K-Faktor Pos",
       .help = L"Calf pos - Sensor calibration factor in forward flow direction.|049K-Faktor Pos - "
               L"Kalibrierfaktor des Sensors fuer positive Durchflussrichtung.",
       .class_flags = {kService},
       .type =
           {.kind = TypeKind::Float, .display_format = L".4f", .edit_format = L"6.4f", .min = r8(0.5), .max = i2(2)},
       .hooks = {.handling = service_level}},

      {.name = L"sensor_calf_negative",
       .label = L"Calf neg|049K-Faktor Neg",
       .help = L"Calf neg - Sensor calibration factor in reverse flow direction.|049K-Faktor Neg - "
               L"Kalibrierfaktor des Sensors fuer negative Durchflussrichtung.",
       .class_flags = {kService},
       .type =
           {.kind = TypeKind::Float, .display_format = L".4f", .edit_format = L"6.4f", .min = r8(0.5), .max = i2(2)},
       .hooks = {.handling = service_level}},

      {.name = L"sensor_pipe_zero",
       .label = L"Zero point|049Nullpunkt",
       .help = L"Pipe zero - Deviation of the sensor tube's zero point.|049Nullpunkt - Verschiebung des "
               L"Sensor-Nullpunkts.",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"5d",
                .edit_format = L"5d",
                .min = i2(-1000),
                .max = i2(1000)},
       .hooks = {.handling = service_level}},

      {.name = L"flow_tube_diameter",
       .label = L"Line size|049Nennweite",
       .help = L"Line size - Nominal diameter of the sensor tube.|049Nennweite - Nennweite des Sensors.",
       .class_flags = {kService},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Float},
       .hooks = {.handling = service_level, .formats_and_limits = line_size_in_unit}},

      {.name = L"max_sampling_rate",
       .label = L"max SAPS|049Max Abtast",
       .help = L"max SAPS - Maximum sampling rate of sensor.|049Max Abtast - Maximal zulaessige Abtastrate des "
               L"Sensors.",
       .class_flags = {kService},
       .unit = L"/ s",
       .type = {.kind = TypeKind::Float, .display_format = L".1f", .edit_format = L"4.1f", .min = i2(1), .max = i2(60)},
       .hooks = {.handling = service_level}},

      {.name = L"act_sampling_rate",
       .label = L"act SAPS|049Abtastrate",
       .help = L"actual SAPS - Actual sampling rate of sensor.|049Abtastrate - Tatsaechlich gewaehlte Abtastrate.",
       .class_flags = {kService, kDynamic},
       .unit = L"/ s",
       .type = {.kind = TypeKind::Float},
       .hooks = {.handling = service_level, .formats_and_limits = sampling_rate_up_to_maximum}},

      {.name = L"sensor_empty_pipe_electrode",
       .label = L"EPD electrode|049MSUE-Elektrode",
       .help = L"EPD electrode - Empty pipe electrode in flow tube available.|049MSUE-Elektrode - Elektrode fuer "
               L"Messstoffueberwachung im Sensor vorhanden.",
       .class_flags = {kService},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"No|fr|Non|de|Nein|kt|.b.No.e."}, {1, L"Yes|fr|Oui|de|Ja|kt|.b.Yes.e."}}},
       .hooks = {.handling = service_level}},
  };
}

}  // namespace component::variables
