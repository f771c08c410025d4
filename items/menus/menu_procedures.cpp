// Entry point of the menus.
#include "entry/procedures.h"

namespace component {

void compute_menu_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IMenu>&) {}

}  // namespace component
