// Command and variable definitions written by hand for the codec's tests: a few commands shaped like the
// device's, including one whose layout follows an index variable.
#pragma once

#include <functional>
#include <map>

#include "hart/definitions.h"

namespace hart::testing {

// Serves definitions from in-memory maps that the constructor fills and a test can extend or
// alter. Fixed commands are stored whole, while a command whose layout depends on the current
// values is stored as a function that builds it on request. Lookups hand out copies, so changing a
// returned definition leaves the maps as they were.
class HandMadeDefinitions : public Definitions {
 public:
  HandMadeDefinitions();

  // The function-built commands are searched first, so one hides a fixed command with the same
  // number. Its definition is built anew on each call, so it follows the values passed in, and a
  // caller that changes the index must ask again.
  std::optional<CommandDef> command(int number, const ValueStore& values) override {
    if (auto it = indexed_.find(number); it != indexed_.end()) return it->second(values);
    if (auto it = commands_.find(number); it != commands_.end()) return it->second;
    return std::nullopt;
  }
  std::optional<VariableDef> variable(const std::wstring& name, const ValueStore&) override {
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    return it->second;
  }
  // Fixed commands come first and function-built ones after, ascending within each group, so the
  // whole list need not be sorted: here 144 comes last even if a test adds a fixed command 200.
  std::vector<int> command_numbers() override {
    std::vector<int> numbers;
    for (const auto& [n, c] : commands_) numbers.push_back(n);
    for (const auto& [n, c] : indexed_) numbers.push_back(n);
    return numbers;
  }

  // Replaces a command of the same number. The number is still intact when used as the key,
  // because std::move is only a cast and the contents move in the assignment itself.
  void add(CommandDef command) { commands_[command.number] = std::move(command); }
  // Starts from a fresh definition, so adding an existing name again discards changes made to it
  // through var().
  void add(const std::wstring& name, TypeKind kind, int size) {
    VariableDef def;
    def.name = name;
    def.type = {kind, size};
    variables_[name] = def;
  }
  // Gives the stored definition itself for editing in place; throws std::out_of_range for a name
  // not yet added. The reference survives later additions, as std::map does not move its elements.
  VariableDef& var(const std::wstring& name) { return variables_.at(name); }

 private:
  std::map<int, CommandDef> commands_;
  std::map<int, std::function<CommandDef(const ValueStore&)>> indexed_;
  std::map<std::wstring, VariableDef> variables_;
};

inline HandMadeDefinitions::HandMadeDefinitions() {
  using D = DataItemDef;
  add(L"response_code", TypeKind::Enumerated, 1);
  add(L"device_status", TypeKind::BitEnumerated, 1);
  add(L"manufacturer_id", TypeKind::Enumerated, 1);
  add(L"device_type", TypeKind::Enumerated, 1);
  add(L"request_preambles", TypeKind::Unsigned, 1);
  add(L"universal_revision", TypeKind::Unsigned, 1);
  add(L"transmitter_revision", TypeKind::Unsigned, 1);
  add(L"software_revision", TypeKind::Unsigned, 1);
  add(L"hardware_revision", TypeKind::Unsigned, 1);
  add(L"physical_signaling_code", TypeKind::Enumerated, 1);
  add(L"device_flags", TypeKind::BitEnumerated, 1);
  add(L"device_id", TypeKind::Unsigned, 3);
  add(L"flow_units", TypeKind::Enumerated, 1);
  add(L"flow_value", TypeKind::Float, 0);
  add(L"flow_upper_range_value", TypeKind::Float, 0);
  add(L"flow_lower_range_value", TypeKind::Float, 0);
  add(L"tag", TypeKind::PackedAscii, 8);
  add(L"descriptor", TypeKind::PackedAscii, 16);
  add(L"date", TypeKind::Date, 3);
  add(L"variable_array_index", TypeKind::Index, 1);
  add(L"unit_none", TypeKind::Enumerated, 1);
  add(L"code_entry", TypeKind::Integer, 2);
  add(L"flow_unit_selected", TypeKind::Enumerated, 1);
  // Must follow the add() of this variable, or var() throws. The two entries match the indexes
  // that command 144 gives a unit and a value.
  var(L"variable_array_index").entries = {{0, L""}, {114, L""}};

  // The masks 0xF8 and 0x07 are complementary: together they cover the eight bits of one byte,
  // five for the hardware revision and three for the signaling code.
  add(CommandDef{0,
                 Operation::Read,
                 L"read_unique_identifier",
                 {},
                 {D::ref(L"response_code"), D::ref(L"device_status"), D::constant_item(254), D::ref(L"manufacturer_id"),
                  D::ref(L"device_type"), D::ref(L"request_preambles"), D::ref(L"universal_revision"),
                  D::ref(L"transmitter_revision"), D::ref(L"software_revision"), D::ref(L"hardware_revision", 0xF8),
                  D::ref(L"physical_signaling_code", 0x07), D::ref(L"device_flags"), D::ref(L"device_id")},
                 {{0, 0, L"No specific error"}}});
  add(CommandDef{1,
                 Operation::Read,
                 L"read_pv",
                 {},
                 {D::ref(L"response_code"), D::ref(L"device_status"), D::ref(L"flow_units"), D::ref(L"flow_value")},
                 {{0, 0, L""}, {6, 6, L""}}});
  // The reply repeats the written items after the two status items. In HART's packed ASCII four
  // characters take three bytes, so an 8-character tag, a 16-character descriptor and a 3-byte
  // date make 6 + 12 + 3 = 21 data bytes.
  add(CommandDef{
      18,
      Operation::Write,
      L"write_tag_descriptor_date",
      {D::ref(L"tag"), D::ref(L"descriptor"), D::ref(L"date")},
      {D::ref(L"response_code"), D::ref(L"device_status"), D::ref(L"tag"), D::ref(L"descriptor"), D::ref(L"date")},
      {{0, 0, L""}, {5, 6, L""}, {7, 4, L""}}});
  // Code 14 is a warning, not an error, by is_error_code, so a reply with it still carries the
  // range values.
  add(CommandDef{35,
                 Operation::Write,
                 L"write_pv_range_values",
                 {D::ref(L"flow_units", 0, true), D::ref(L"flow_upper_range_value"), D::ref(L"flow_lower_range_value")},
                 {D::ref(L"response_code"), D::ref(L"device_status"), D::ref(L"flow_units", 0, true),
                  D::ref(L"flow_upper_range_value"), D::ref(L"flow_lower_range_value")},
                 {{0, 0, L""}, {14, 1, L""}}});
  // A command whose reference could not be resolved.
  add(CommandDef{2,
                 Operation::Read,
                 L"read_pv_current_and_percent_range",
                 {},
                 {D::ref(L"response_code"), D::ref(L"device_status"), D::ref(L""), D::ref(L"flow_value")},
                 {{0, 0, L""}}});
  // The parameter at the index: index 0 is the flow value, 114 the code entry; others have none.
  indexed_[144] = [](const ValueStore& values) {
    // Read from the values given at each call; the lambda captures nothing. Index 114 gives
    // `unit_none` and `code_entry`, while an index such as 5 leaves both names empty, the same
    // form of unresolved reference as in command 2.
    int index = static_cast<int>(host::to_double(values.get(L"variable_array_index")));
    std::wstring unit = index == 0 ? L"flow_unit_selected" : index == 114 ? L"unit_none" : L"";
    std::wstring value = index == 0 ? L"flow_value" : index == 114 ? L"code_entry" : L"";
    // The request carries only the index, and the reply repeats it ahead of the unit and the
    // value, so the items that depend on it come last.
    return CommandDef{144,
                      Operation::Read,
                      L"read_member_of_variable_array",
                      {D::ref(L"variable_array_index", 0, true, true)},
                      {D::ref(L"response_code"), D::ref(L"device_status"), D::ref(L"variable_array_index"),
                       D::ref(unit), D::ref(value)},
                      {{0, 0, L""}, {2, 3, L""}, {5, 6, L""}}};
  };
}

}  // namespace hart::testing
