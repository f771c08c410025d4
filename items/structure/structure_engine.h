// Turns a relation, array or collection row into host calls on the item object the host handed in.
#pragma once

#include "items/structure/structure_rows.h"

namespace component::structure {

void fill(const RefreshRelationRow& row, const Ptr<host::IRefreshRelation>& relation);
void fill(const UnitRelationRow& row, const Ptr<host::IUnitRelation>& relation);
void fill(const ArrayRow& row, const Kernel& kernel, const Model& model, const Ptr<host::IArray>& array);
void fill(const CollectionRow& row, const Ptr<host::ICollection>& collection);

}  // namespace component::structure
