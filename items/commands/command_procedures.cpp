// Entry points of the commands: their names, and the row of a name filled by the command engine.
#include "items/commands/command_engine.h"
#include "items/common/catalogue.h"
#include "items/common/procedures.h"

namespace component {

const std::vector<std::wstring_view>& command_names() {
  static const std::vector<std::wstring_view> names = names_of(commands::command_groups());
  return names;
}

void compute_command_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::ICommand>& c) {
  for (const auto* table : commands::command_groups()) {
    for (const auto& row : *table) {
      if (row.name == name) return commands::fill(row, k, m, c);
    }
  }
}

}  // namespace component
