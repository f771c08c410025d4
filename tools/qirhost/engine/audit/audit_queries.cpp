#include "tools/qirhost/engine/audit/audit_queries.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

#include "tools/qirhost/engine/audit/audit_rows.h"
#include "tools/qirhost/engine/audit/sqlite_file.h"

namespace qirhost::audit {
namespace {

// The table's columns; none when the database has no such table (nothing recorded there yet).
std::set<std::string> columns_of(sqlite3* db, const char* table) {
  std::set<std::string> present;
  Statement columns(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
  if (!columns.ok()) throw AuditError(sqlite3_errmsg(db));
  int step;
  while ((step = sqlite3_step(columns.get())) == SQLITE_ROW) present.insert(columns.text(1));
  if (step != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db));
  return present;
}

// SELECT of the columns in order, a missing one as NULL (which reads as "" or none), newest first, so
// that LIMIT keeps the latest.
std::string selection(const std::set<std::string>& present, std::initializer_list<const char*> wanted,
                      const char* table) {
  std::string sql = "SELECT ";
  for (const char* column : wanted) {
    if (sql.size() > 7) sql += ", ";
    sql += present.count(column) ? std::string(column) : std::string("NULL AS ") + column;
  }
  return sql + " FROM " + table +
         " WHERE (?1 IS NULL OR device_id = ?1) AND (?2 IS NULL OR time >= ?2) AND (?3 IS NULL OR id < ?3)"
         " ORDER BY id DESC LIMIT ?4";
}

// Runs the selection and reads each row with `row`, oldest first.
template <typename Record, typename Row>
std::vector<Record> select_records(sqlite3* db, const char* table, std::initializer_list<const char*> columns,
                                   const Filter& filter, const Page& page, Row row) {
  const std::set<std::string> present = columns_of(db, table);
  if (present.empty()) return {};
  Statement select(db, selection(present, columns, table).c_str());
  if (!select.ok()) throw AuditError(sqlite3_errmsg(db));
  select.bind(1, filter.device_id);
  if (filter.since) select.bind(2, *filter.since);
  select.bind(3, page.before);
  // A negative limit is none.
  select.bind(4, std::optional<std::int64_t>(page.latest ? static_cast<std::int64_t>(*page.latest) : -1));
  std::vector<Record> found;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) found.push_back(row(select));
  if (step != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db));
  std::reverse(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<Entry> select_entries(sqlite3* db, const Filter& filter, const Page& page) {
  return select_records<Entry>(db, "entries", kEntryColumns, filter, page, entry_of<Statement>);
}

std::vector<Calibration> select_calibrations(sqlite3* db, const Filter& filter, const Page& page) {
  return select_records<Calibration>(db, "calibrations", kCalibrationColumns, filter, page, calibration_of<Statement>);
}

}  // namespace qirhost::audit
