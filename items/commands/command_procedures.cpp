// Entry point of the commands: the row of that name, filled by the command engine.
#include "items/common/procedures.h"
#include "items/commands/command_engine.h"

namespace component {

void compute_command_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::ICommand>& c) {
  for (const auto* table : {&commands::universal_commands(), &commands::common_practice_commands(),
                            &commands::array_member_commands()}) {
    for (const auto& row : *table) {
      if (row.name == name) return commands::fill(row, k, m, c);
    }
  }
}

}  // namespace component
