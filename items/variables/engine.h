// The variable engine: turns a VariableRow into the host calls that fill a variable object.
#pragma once

#include "items/variables/variable_row.h"

namespace component::variables {

// The attribute procedure of a row: fills `variable` from the row and the hooks, in the order documented
// in variable_row.h. A host error (a code-table value missing, a governing variable or array the host
// cannot supply) ends the fill and propagates; whatever was written before it stays written.
void fill_attributes(const VariableRow& row, const Kernel& kernel, const Model& model,
                     const Ptr<host::IVariable>& variable);

// The validity procedure of a row: untouched without a validity hook; otherwise validity true, then the
// rule's result.
void fill_validity(const VariableRow& row, const Kernel& kernel, const Model& model,
                   const Ptr<host::IVariable>& variable);

// The row of a variable name over all groups; nullptr for a name no group defines.
const VariableRow* find_row(std::wstring_view name);

}  // namespace component::variables
