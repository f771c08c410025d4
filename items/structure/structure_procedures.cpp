// Entry points of the relations, arrays and collections: the row of that name, filled by the engine.
#include "items/common/procedures.h"
#include "items/structure/structure_engine.h"

namespace component {

using structure::find_row;

void compute_refresh_relation(std::wstring_view name, const Kernel&, const Model&,
                              const Ptr<host::IRefreshRelation>& r) {
  if (const auto* row = find_row(structure::refresh_relations(), name)) structure::fill(*row, r);
}

void compute_unit_relation(std::wstring_view name, const Kernel&, const Model&, const Ptr<host::IUnitRelation>& r) {
  if (const auto* row = find_row(structure::unit_relations(), name)) structure::fill(*row, r);
}

void compute_array_attrs(std::wstring_view name, const Kernel& k, const Model& m, const Ptr<host::IArray>& a) {
  if (const auto* row = find_row(structure::arrays(), name)) structure::fill(*row, k, m, a);
}

void compute_collection_attrs(std::wstring_view name, const Kernel&, const Model&,
                              const Ptr<host::ICollection>& c) {
  if (const auto* row = find_row(structure::collections(), name)) structure::fill(*row, c);
}

}  // namespace component
