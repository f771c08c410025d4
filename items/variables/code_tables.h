// The standard code tables: sixteen enumerations that hold the codes of the HART common tables. The
// device never reads or writes them; other variables name their entries or borrow their descriptions.
#pragma once

#include "items/variables/variable_row.h"

namespace component::variables {

// The long tables, each in a file of its own, in the order the table offers them.
const std::vector<EnumEntry>& unit_code_entries();      // units_code, 152 entries
const std::vector<EnumEntry>& material_code_entries();  // material_code, 35 entries
const std::vector<EnumEntry>& company_code_entries();   // company_identification_code, 86 entries

// The sixteen code-table rows, in registration order.
const std::vector<VariableRow>& code_table_rows();

}  // namespace component::variables
