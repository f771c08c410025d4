// What the wire needs to know of the device's commands and variables, as the component describes them:
// the command layouts (data items in frame order) and, for every variable an item carries, its type.
// Both the host and the simulated device read them through `Definitions`, so nothing about a particular
// command is written by hand in the codec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hart/value_store.h"
#include "host/kinds.h"

namespace hart {

using host::TypeKind;

struct VarType {
  TypeKind kind = TypeKind::Float;
  int size = 0;  // bytes; characters for packed ASCII; FLOAT is always 4
};

struct DataItemDef {
  bool constant = false;
  int value = 0;          // of a constant item
  std::wstring variable;  // of a reference item; empty when the reference could not be resolved
  std::uint8_t mask = 0;  // 0: the whole variable; else the bits it takes in a byte shared with its neighbours
  bool info = false;      // travels, but is not taken as the variable's new value
  bool index = false;     // selects the array element other items of the transaction refer to

  static DataItemDef constant_item(int v) { return DataItemDef{true, v, {}, 0, false, false}; }
  static DataItemDef ref(std::wstring name, std::uint8_t mask = 0, bool info = false, bool index = false) {
    return DataItemDef{false, 0, std::move(name), mask, info, index};
  }
};

struct ResponseCodeDef {
  int value = 0;
  int type = 0;  // 0 success, 1-2 warnings, 3-6 errors
  std::wstring description;
};

enum class Operation { Read = 0, Write = 1, Command = 2 };

struct CommandDef {
  int number = 0;
  Operation operation = Operation::Read;
  std::wstring name;
  std::vector<DataItemDef> request;
  std::vector<DataItemDef> reply;  // the status items first: they travel as the reply's two status bytes
  std::vector<ResponseCodeDef> response_codes;

  const ResponseCodeDef* response(int value) const {
    for (const auto& rc : response_codes)
      if (rc.value == value) return &rc;
    return nullptr;
  }
};

// A variable as far as the wire, the device's checks and the display need it.
struct VariableDef {
  std::wstring name;
  VarType type;
  std::wstring label;           // default language
  std::wstring unit;            // constant unit text, default language
  std::wstring display_format;  // without the percent sign, as the component writes it ("%G" kept)
  std::vector<std::pair<std::int32_t, std::wstring>> entries;  // enumeration values, bits or index values
  std::optional<double> min;
  std::optional<double> max;
  bool readable = true;
  bool writable = true;
  bool valid = true;
};

// The variable whose value is the engineering unit of the dependents (the device converts them when it
// changes).
struct UnitRelationDef {
  std::wstring unit;
  std::vector<std::wstring> dependents;
};

class Definitions {
 public:
  virtual ~Definitions() = default;
  // The command with this number, its layout computed for `values` (items that go through an index
  // variable follow that variable's value there); nothing when the device has no such command.
  virtual std::optional<CommandDef> command(int number, const ValueStore& values) = 0;
  // The variable computed for `values`; nothing for an unknown name.
  virtual std::optional<VariableDef> variable(const std::wstring& name, const ValueStore& values) = 0;
  // The numbers of all commands, ascending.
  virtual std::vector<int> command_numbers() = 0;
  // The language of the variables' labels, units and entry texts ("en", "de", ...).
  virtual std::string language() const { return "en"; }
  // Which unit variable governs which values; none where the definitions know of no such relation.
  virtual std::vector<UnitRelationDef> unit_relations() { return {}; }
};

}  // namespace hart
