// Turns a command row into host calls on the command object the host handed in.
#pragma once

#include "items/commands/command_row.h"

namespace component::commands {

void fill(const CommandRow& row, const Kernel& kernel, const Model& model, const Ptr<host::ICommand>& command);

}  // namespace component::commands
