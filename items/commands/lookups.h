// References the commands find through the host at request time. A lookup that fails is reported in
// the host log at the data item's source position and answers an empty reference; it never stops the
// request.
#pragma once

#include "items/common/procedure.h"

namespace component::commands {

// The variable that `member` of the collection at element 1 of dynamic_variables (the primary
// variable) refers to.
Ptr<host::IItemRef> pv_member(std::wstring_view member, const SourcePosition& at, const Kernel& kernel,
                              const Model& model);

// The item at the element of `array` whose index is the current value of variable_array_index.
Ptr<host::IItemRef> element_at_index(std::wstring_view array, const SourcePosition& at, const Kernel& kernel,
                                     const Model& model);

}  // namespace component::commands
