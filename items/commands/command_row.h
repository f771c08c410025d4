// A command as data: one row per command with its number, operation, request and reply layouts in frame
// order and its response codes; the command engine turns a row into host calls.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "items/common/procedure.h"

namespace component::commands {

enum class Operation : std::int32_t { Read = 0, Write = 1, Command = 2 };

// Where a data item's variable comes from.
enum class Source {
  Constant,  // a fixed byte of the frame
  Variable,  // a variable named directly; the host is not asked
  PvMember,  // a member of the collection behind element 1 of dynamic_variables, looked up per request
  AtIndex,   // the element of an array at the current value of variable_array_index, looked up per request
};

struct DataItem {
  Source source = Source::Variable;
  std::wstring_view name{};  // variable, member or array name
  std::int16_t constant = 0;
  std::int32_t mask = 0;  // the bits of a shared byte; 0 for a whole variable
  bool info = false;      // travels in the frame but does not become the variable's value
  bool index = false;     // selects the array element the transaction's other items refer to
  SourcePosition at{};    // where a failed lookup is reported
};

// Description sources of the three command groups, as failed lookups name them.
inline constexpr std::wstring_view kUniversalSource = LR"(00\\02\\0501\\UNIV5.DDL)";
inline constexpr std::wstring_view kCommonSource = LR"(00\\03\\0701\\COMMON7.DDL)";
inline constexpr std::wstring_view kDeviceSource = LR"(7E\\52\\0101\\T71.DDL)";

constexpr SourcePosition universal(int line, int column) { return {kUniversalSource, line, column}; }
constexpr SourcePosition common(int line, int column) { return {kCommonSource, line, column}; }
constexpr SourcePosition device(int line, int column) { return {kDeviceSource, line, column}; }

constexpr DataItem var(std::wstring_view name, std::int32_t mask = 0) {
  return {.source = Source::Variable, .name = name, .mask = mask};
}
constexpr DataItem constant(std::int16_t value) { return {.source = Source::Constant, .constant = value}; }
constexpr DataItem pv(std::wstring_view member, SourcePosition at) {
  return {.source = Source::PvMember, .name = member, .at = at};
}
constexpr DataItem at_index(std::wstring_view array, SourcePosition at) {
  return {.source = Source::AtIndex, .name = array, .at = at};
}
constexpr DataItem info(DataItem item) {
  item.info = true;
  return item;
}
// The index variable as the request sends it: selecting the element, not taken as a new value.
constexpr DataItem selector(std::wstring_view name) {
  DataItem item = var(name);
  item.info = true;
  item.index = true;
  return item;
}

// The response-code texts the commands share; a text always carries the same type.
enum class Rc {
  NoSpecificError,
  SetToNearestPossibleValue,
  SpanTooSmall,
  UpdateFail,
  UpdateInProgress,
  InvalidSelection,
  ValueWasTooHigh,
  ValueWasTooLow,
  LowerRangeValueTooHigh,
  LowerRangeValueTooLow,
  UpperRangeValueTooHigh,
  UpperRangeValueTooLow,
  RangeValuesOutOfLimits,
  InWriteProtectMode,
  AccessRestricted,
  InMultidropMode,
  NotInFixedCurrentMode,
  FieldDeviceSpecificError,
  TooFewDataBytesReceived,
};

struct ResponseText {
  std::int32_t
      type;  // 0 success, 1 data-entry warning, 2 misc. warning, 3 data-entry error, 4 mode error, 6 misc. error
  std::wstring_view description;
};
const ResponseText& response_text(Rc text);

// The same value may mean different things in different commands.
struct ResponseCode {
  std::int32_t value;
  Rc text;
};

struct CommandRow {
  std::wstring_view name;
  std::int32_t number;
  Operation operation;
  std::vector<DataItem> request;    // frame order
  std::vector<DataItem> reply;      // frame order
  std::vector<ResponseCode> codes;  // ascending value
};

const std::vector<CommandRow>& universal_commands();
const std::vector<CommandRow>& common_practice_commands();
const std::vector<CommandRow>& array_member_commands();

// The groups in registration order: their rows, one after the other, are the commands as registered.
inline std::array<const std::vector<CommandRow>*, 3> command_groups() {
  return {&universal_commands(), &common_practice_commands(), &array_member_commands()};
}

}  // namespace component::commands
