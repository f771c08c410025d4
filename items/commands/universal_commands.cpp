// The universal commands: identification, the primary and dynamic variables, tag, descriptor, date,
// message, final assembly number, polling address, and the primary variable's sensor and output data.
#include "items/commands/command_row.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::commands {

namespace {

// Reply of commands 0 and 11: the identity, with the hardware revision and the physical signaling code
// sharing one byte.
std::vector<DataItem> identity_reply() {
  // The order of this list is the order of the items in the reply, so an insertion shifts
  // everything after it, and it does so for both commands because they share this function. The
  // two masks split one byte without overlap: 0xF8 takes the upper five bits and 0x07 the lower
  // three. A byte of 0x2B, for instance, holds 0x28 for hardware_revision and 0x03 for
  // physical_signaling_code. The list is returned by value, so the rows of commands 0 and 11 start
  // from separate but equal lists.
  return {var(L"response_code"),      var(L"device_status"),
          constant(254),
          var(L"manufacturer_id"),    var(L"device_type"),
          var(L"request_preambles"),  var(L"universal_revision"),
          var(L"transmitter_revision"), var(L"software_revision"),
          var(L"hardware_revision", 0xF8), var(L"physical_signaling_code", 0x07),
          var(L"device_flags"),       var(L"device_id")};
}

}  // namespace

// Gives the commands as data, numbered 0 to 3, 6 and 11 to 19, with gaps where the table has no
// row. The number is therefore a field of the row and not its position: command 6 is the fifth
// row. The using enum declaration lets the rows write Read, Write and Command without their scope.
const std::vector<CommandRow>& universal_commands() {
  using enum Operation;
  // A row holds the name, the command number, the operation, the request items, the reply items
  // and the meaning of the response codes. The Read rows send nothing, so their request list is
  // empty. The Write rows repeat their request items after response_code and device_status, and
  // list code 5 for too few bytes and code 7 for write protection. Names given to pv() are member
  // names such as DIGITAL_VALUE, not variables. They match the members of the collection
  // flow_rate_0, so a member renamed there has to be renamed here too.
  static const std::vector<CommandRow> rows = {
      {L"read_unique_identifier", 0, Read,
       {},
       identity_reply(),
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"read_pv", 1, Read,
       {},
       {var(L"response_code"), var(L"device_status"),
        pv(L"DIGITAL_UNITS", universal(668, 94)),
        pv(L"DIGITAL_VALUE", universal(668, 132))},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {8, Rc::UpdateFail},
        {16, Rc::AccessRestricted}}},

      {L"read_pv_current_and_percent_range", 2, Read,
       {},
       {var(L"response_code"), var(L"device_status"),
        pv(L"ANALOG_VALUE", universal(694, 94)),
        pv(L"PERCENT_RANGE", universal(694, 131))},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {8, Rc::UpdateFail},
        {16, Rc::AccessRestricted}}},

      // The dynamic variables named directly; 38 is the unit code of Hz for the frequency value.
      {L"read_dynamic_variables_and_pv_current", 3, Read,
       {},
       {var(L"response_code"), var(L"device_status"), var(L"flow_analog_value"), var(L"flow_units"),
        var(L"flow_value"), var(L"pulse_output_units"), var(L"flow_totalisator"), constant(38),
        var(L"flow_digital_value")},
       {{0, Rc::NoSpecificError}, {8, Rc::UpdateFail}}},

      {L"write_polling_address", 6, Write,
       {var(L"polling_address")},
       {var(L"response_code"), var(L"device_status"), var(L"polling_address")},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived},
        {6, Rc::FieldDeviceSpecificError}, {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"read_unique_identifier_with_tag", 11, Command,
       {var(L"tag")},
       identity_reply(),
       {{0, Rc::NoSpecificError}, {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError},
        {16, Rc::AccessRestricted}}},

      {L"read_message", 12, Read,
       {},
       {var(L"response_code"), var(L"device_status"), var(L"message")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"read_tag_descriptor_date", 13, Read,
       {},
       {var(L"response_code"), var(L"device_status"), var(L"tag"), var(L"descriptor"), var(L"date")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"read_pv_sensor_info", 14, Read,
       {},
       {var(L"response_code"), var(L"device_status"),
        pv(L"SENSOR_SERIAL_NUMBER", universal(928, 64)),
        pv(L"SENSOR_UNITS", universal(928, 109)),
        pv(L"UPPER_SENSOR_LIMIT", universal(929, 64)),
        pv(L"LOWER_SENSOR_LIMIT", universal(929, 107)),
        pv(L"MINIMUM_SPAN", universal(930, 64))},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"read_pv_output_info", 15, Read,
       {},
       {var(L"response_code"), var(L"device_status"),
        pv(L"ALARM_CODE", universal(997, 64)),
        pv(L"TRANSFER_FUNCTION", universal(997, 99)),
        pv(L"RANGE_UNITS", universal(998, 64)),
        pv(L"UPPER_RANGE_VALUE", universal(998, 100)),
        pv(L"LOWER_RANGE_VALUE", universal(998, 142)),
        pv(L"DAMPING_VALUE", universal(999, 64)),
        var(L"write_protect"), var(L"private_label_distributor")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"read_final_assembly_number", 16, Read,
       {},
       {var(L"response_code"), var(L"device_status"), var(L"final_assembly_number")},
       {{0, Rc::NoSpecificError}, {6, Rc::FieldDeviceSpecificError}, {16, Rc::AccessRestricted}}},

      {L"write_message", 17, Write,
       {var(L"message")},
       {var(L"response_code"), var(L"device_status"), var(L"message")},
       {{0, Rc::NoSpecificError}, {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError},
        {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"write_tag_descriptor_date", 18, Write,
       {var(L"tag"), var(L"descriptor"), var(L"date")},
       {var(L"response_code"), var(L"device_status"), var(L"tag"), var(L"descriptor"), var(L"date")},
       {{0, Rc::NoSpecificError}, {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError},
        {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},

      {L"write_final_assembly_number", 19, Write,
       {var(L"final_assembly_number")},
       {var(L"response_code"), var(L"device_status"), var(L"final_assembly_number")},
       {{0, Rc::NoSpecificError}, {5, Rc::TooFewDataBytesReceived}, {6, Rc::FieldDeviceSpecificError},
        {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},
  };
  // The table is built on the first call and lives until the program ends, so references and name
  // views taken from it stay valid. Since names_of keeps the order of a table, moving a row here
  // also moves its name in a list made from this table.
  return rows;
}

}  // namespace component::commands
// clang-format on
