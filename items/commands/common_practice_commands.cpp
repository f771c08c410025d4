// The common-practice commands: damping, range values, units and sensor serial number of the primary
// variable, the configuration-changed flag, fixed current, master reset, the current output trim, the
// additional status and the preamble and burst settings.
#include "items/commands/command_row.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::commands {

// Supplies the table that describes each common-practice command: number, operation, request and
// reply layout, and response codes. compute_command_attrs searches it by name and passes the
// matching row to fill, which turns it into host calls. Items made with var name their variable
// directly, whereas those made with pv are resolved through the host each time a row is filled.
// Each reply starts with response_code and device_status, and where a request carries items, the
// reply repeats them after these two in the same order. Commands without request items still get
// an empty request list.
const std::vector<CommandRow>& common_practice_commands() {
  using enum Operation;
  // Item order is the byte layout, so it must not be rearranged: for command 35, fill adds lower
  // value, upper value and units, each in front of the last, and the frame reads units, upper,
  // lower. A code's meaning depends on its row: 9 is LowerRangeValueTooHigh in command 35 but
  // NotInFixedCurrentMode in 45 and 46, and 8 differs between 34 and 48. The position given to pv
  // belongs to that one item, as with DAMPING_VALUE at 130, 48 in the request and 135, 78 in the
  // reply; a copied item would log a failed lookup at the wrong place.
  static const std::vector<CommandRow> rows = {
      {L"write_pv_damping_value", 34, Write,
       {pv(L"DAMPING_VALUE", common(130, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"DAMPING_VALUE", common(135, 78))},
       {{0, Rc::NoSpecificError}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {8, Rc::SetToNearestPossibleValue}, {16, Rc::AccessRestricted}}},

      // The range units travel with the values but are not written by this command.
      {L"write_pv_range_values", 35, Write,
       {info(pv(L"RANGE_UNITS", common(162, 48))),
        pv(L"UPPER_RANGE_VALUE", common(162, 90)),
        pv(L"LOWER_RANGE_VALUE", common(162, 132))},
       {var(L"response_code"), var(L"device_status"),
        info(pv(L"RANGE_UNITS", common(168, 48))),
        pv(L"UPPER_RANGE_VALUE", common(168, 90)),
        pv(L"LOWER_RANGE_VALUE", common(168, 132))},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived},
        {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode}, {9, Rc::LowerRangeValueTooHigh},
        {10, Rc::LowerRangeValueTooLow}, {11, Rc::UpperRangeValueTooHigh}, {12, Rc::UpperRangeValueTooLow},
        {13, Rc::RangeValuesOutOfLimits}, {14, Rc::SpanTooSmall}, {16, Rc::AccessRestricted}}},

      {L"reset_configuration_change_flag", 38, Command,
       {},
       {var(L"response_code"), var(L"device_status")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {16, Rc::AccessRestricted}}},

      {L"enter_exit_fixed_pv_current_mode", 40, Command,
       {pv(L"ANALOG_VALUE", common(331, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"ANALOG_VALUE", common(335, 78))},
       {{0, Rc::NoSpecificError}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {11, Rc::InMultidropMode}, {16, Rc::AccessRestricted}}},

      {L"perform_master_reset", 42, Command,
       {},
       {var(L"response_code"), var(L"device_status")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"write_pv_units", 44, Write,
       {pv(L"DIGITAL_UNITS", common(440, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"DIGITAL_UNITS", common(445, 78))},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived},
        {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"trim_pv_current_dac_zero", 45, Command,
       {pv(L"ANALOG_VALUE", common(470, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"ANALOG_VALUE", common(475, 78))},
       {{0, Rc::NoSpecificError}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {9, Rc::NotInFixedCurrentMode}, {11, Rc::InMultidropMode}, {16, Rc::AccessRestricted}}},

      {L"trim_pv_current_dac_gain", 46, Command,
       {pv(L"ANALOG_VALUE", common(503, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"ANALOG_VALUE", common(508, 78))},
       {{0, Rc::NoSpecificError}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {9, Rc::NotInFixedCurrentMode}, {11, Rc::InMultidropMode}, {16, Rc::AccessRestricted}}},

      {L"read_additional_transmitter_status", 48, Read,
       {},
       {var(L"response_code"), var(L"device_status"), var(L"xmtr_specific_status_0"),
        var(L"xmtr_specific_status_1"), var(L"xmtr_specific_status_2"), var(L"xmtr_specific_status_3")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {8, Rc::UpdateInProgress},
        {16, Rc::AccessRestricted}}},

      {L"write_pv_sensor_serial_number", 49, Write,
       {pv(L"SENSOR_SERIAL_NUMBER", common(1215, 48))},
       {var(L"response_code"), var(L"device_status"), pv(L"SENSOR_SERIAL_NUMBER", common(1220, 78))},
       {{0, Rc::NoSpecificError}, {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError},
        {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"write_number_of_response_preambles", 59, Write,
       {var(L"response_preambles")},
       {var(L"response_code"), var(L"device_status"), var(L"response_preambles")},
       {{0, Rc::NoSpecificError}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode},
        {16, Rc::AccessRestricted}}},

      {L"write_burst_command_number", 108, Write,
       {var(L"burst_command_number")},
       {var(L"response_code"), var(L"device_status"), var(L"burst_command_number")},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived},
        {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"burst_mode_control", 109, Write,
       {var(L"burst_mode_select")},
       {var(L"response_code"), var(L"device_status"), var(L"burst_mode_select")},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived},
        {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},
  };
  // The table is built on the first call and lives until the program ends, so the pointers that
  // command_groups collects stay valid, and so do the name views, which point to string literals.
  // These rows are registered after the universal commands and before the array member commands;
  // moving a row changes the registration order. Names have to be unique across the three groups,
  // because compute_command_attrs stops at the first match. A name found in no group leaves the
  // command object untouched.
  return rows;
}

}  // namespace component::commands
// clang-format on
