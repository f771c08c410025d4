// Entry points of the relations, arrays and collections: their names, and the row of a name filled by the
// engine. Arrays and collections are registered in the order of their tables.
#include "items/common/catalogue.h"
#include "items/common/procedures.h"
#include "items/structure/structure_engine.h"

namespace component {

using structure::find_row;

// The device registers its relations in the order of its definition, which puts the unit relations of
// flow and pulse output first and the length unit relation after the first two refresh relations. Each
// kind here takes the next row of its table; the rows left over follow, refresh relations first.
const std::vector<NamedItem>& relation_names() {
  static const std::vector<NamedItem> names = [] {
    constexpr host::RefKind kLeadingKinds[] = {host::kUnitRelationRef, host::kUnitRelationRef,
                                               host::kRefreshRelationRef, host::kRefreshRelationRef,
                                               host::kUnitRelationRef};
    struct Table {
      std::vector<std::wstring_view> names;
      host::RefKind kind;
      std::size_t next = 0;
      bool has_more() const { return next < names.size(); }
    };
    Table refresh{names_of(structure::refresh_relations()), host::kRefreshRelationRef};
    Table unit{names_of(structure::unit_relations()), host::kUnitRelationRef};
    std::vector<NamedItem> all;
    auto take = [&all](Table& table) {
      if (table.has_more()) all.push_back({table.names[table.next++], table.kind});
    };
    for (host::RefKind kind : kLeadingKinds) take(kind == host::kUnitRelationRef ? unit : refresh);
    for (Table* table : {&refresh, &unit}) {
      while (table->has_more()) take(*table);
    }
    return all;
  }();
  return names;
}

const std::vector<std::wstring_view>& array_names() {
  static const std::vector<std::wstring_view> names = names_of(structure::arrays());
  return names;
}

const std::vector<std::wstring_view>& collection_names() {
  static const std::vector<std::wstring_view> names = names_of(structure::collections());
  return names;
}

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

void compute_collection_attrs(std::wstring_view name, const Kernel&, const Model&, const Ptr<host::ICollection>& c) {
  if (const auto* row = find_row(structure::collections(), name)) structure::fill(*row, c);
}

}  // namespace component
