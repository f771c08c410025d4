// The item procedures the data model dispatches to, one entry point per kind of request. Each kind's
// folder implements its entry points over its own table of items; a name the table does not hold leaves
// the object untouched (the data model only passes names of its catalogue). They are declared here rather
// than beside the data model so that the item folders never depend on the data model that calls them.
#pragma once

#include <string_view>

#include "items/common/procedure.h"

namespace component {

void compute_variable_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IVariable>& v);
void compute_variable_validity(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IVariable>& v);
void compute_command_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::ICommand>& c);
void compute_menu_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IMenu>& menu);
void compute_method_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IMethod>& method);
void compute_method_validity(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IMethod>& method);
void execute_method_body(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IObject>& context,
                         VBool& in_abort);
void compute_refresh_relation(std::wstring_view name, const Kernel& k, const Model& m,
                              const Ptr<host::IRefreshRelation>& r);
void compute_unit_relation(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IUnitRelation>& r);
void compute_array_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IArray>& a);
void compute_collection_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::ICollection>& c);

}  // namespace component
