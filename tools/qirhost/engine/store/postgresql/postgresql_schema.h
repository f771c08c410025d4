// The PostgreSQL store's schema brought up to date (migrations/postgresql/), by whichever process opens it
// first: the steps not yet taken, in one transaction, under a lock that makes another process opening it
// at the same moment wait and then find them taken.
#pragma once

#include "tools/qirhost/engine/store/postgresql/postgresql_connection.h"

namespace qirhost::store::postgresql {

// Throws StoreError, also for a schema newer than this qirhost knows.
void bring_schema_up_to_date(Connection& connection);

// The steps the database has taken: 0 when none.
int schema_version(Connection& connection);

}  // namespace qirhost::store::postgresql
