// The device's own commands 144 and 145: one parameter of the index map at a time, read or written with
// its unit. The unit and value items follow variable_array_index: they are looked up on every request.
#include "items/commands/command_row.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::commands {

const std::vector<CommandRow>& array_member_commands() {
  using enum Operation;
  static const std::vector<CommandRow> rows = {
      {L"read_member_of_variable_array", 144, Read,
       {selector(L"variable_array_index")},
       {var(L"response_code"), var(L"device_status"), var(L"variable_array_index"),
        at_index(L"unit_array", device(2042, 20)),
        at_index(L"variable_array", device(2043, 24))},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {5, Rc::TooFewDataBytesReceived}}},

      {L"write_member_of_variable_array", 145, Write,
       {selector(L"variable_array_index"),
        at_index(L"unit_array", device(2063, 20)),
        at_index(L"variable_array", device(2064, 24))},
       {var(L"response_code"), var(L"device_status"), var(L"variable_array_index"),
        at_index(L"unit_array", device(2071, 20)),
        at_index(L"variable_array", device(2072, 24))},
       {{0, Rc::NoSpecificError}, {2, Rc::InvalidSelection}, {3, Rc::ValueWasTooHigh}, {4, Rc::ValueWasTooLow},
        {5, Rc::TooFewDataBytesReceived}, {7, Rc::InWriteProtectMode}, {16, Rc::AccessRestricted}}},
  };
  return rows;
}

}  // namespace component::commands
// clang-format on
