// Entry point of the commands.
#include "entry/procedures.h"

namespace component {

void compute_command_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::ICommand>&) {}

}  // namespace component
