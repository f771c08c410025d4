// Entry points of the relations, arrays and collections.
#include "entry/procedures.h"

namespace component {

void compute_refresh_relation(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IRefreshRelation>&) {}
void compute_unit_relation(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IUnitRelation>&) {}
void compute_array_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::IArray>&) {}
void compute_collection_attrs(std::wstring_view, const Kernel&, const Model&, const Ptr<host::ICollection>&) {}

}  // namespace component
