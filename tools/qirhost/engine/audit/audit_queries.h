// The audit trail's selections, on a connection that writes the database or on one that only reads it.
// A database an older qirhost made lacks the later columns until a writer adds them: a reader, which
// changes nothing, reads those columns as empty.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "tools/qirhost/engine/audit/audit_trail.h"

namespace qirhost::audit {

// The records that pass `filter`, paged by `page` in the database itself, oldest first. Throws AuditError
// with SQLite's words.
std::vector<Entry> select_entries(sqlite3* db, const Filter& filter, const Page& page);
std::vector<Calibration> select_calibrations(sqlite3* db, const Filter& filter, const Page& page);

}  // namespace qirhost::audit
