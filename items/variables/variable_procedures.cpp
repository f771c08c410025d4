// Entry points of the variables: the engine over the rows of every group.
#include "entry/procedures.h"

namespace component {

void compute_variable_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IVariable>&) {}
void compute_variable_validity(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IVariable>&) {}

}  // namespace component
