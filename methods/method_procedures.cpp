// Entry points of the methods: attributes, validity and bodies.
#include "entry/procedures.h"

namespace component {

void compute_method_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IMethod>&) {}
void compute_method_validity(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IMethod>&) {}
void execute_method_body(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IObject>&, VBool&) {}

}  // namespace component
