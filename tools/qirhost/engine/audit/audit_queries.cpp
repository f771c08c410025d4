#include "tools/qirhost/engine/audit/audit_queries.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

#include "tools/qirhost/engine/audit/calibration_json.h"
#include "tools/qirhost/engine/audit/sqlite_file.h"

namespace qirhost::audit {
namespace {

constexpr std::initializer_list<const char*> kEntryColumns = {
    "id",          "kind",   "time",  "source",  "manufacturer_id", "device_type", "device_id", "tag",
    "variable",    "before", "after", "command", "response_code",   "outcome",     "method",    "ended",
    "exit_status", "run",    "sent",  "account", "host_name",       "named_user",  "reason"};
constexpr std::initializer_list<const char*> kCalibrationColumns = {
    "id",        "run", "time",   "method",  "outcome",   "manufacturer_id", "device_type",
    "device_id", "tag", "points", "account", "host_name", "named_user",      "reason"};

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

Entry entry_of(Statement& select) {
  Entry e;
  e.id = select.number<std::int64_t>(0).value_or(0);
  e.kind = select.text(1) == "run" ? Kind::kRun : Kind::kChange;
  e.time = select.text(2);
  e.source = select.text(3);
  e.device = {select.number<std::int64_t>(4), select.number<std::int64_t>(5), select.number<std::int64_t>(6),
              select.text(7)};
  e.variable = select.text(8);
  e.before = select.text(9);
  e.after = select.text(10);
  e.command = select.number<int>(11);
  e.response_code = select.number<int>(12);
  e.outcome = select.text(13);
  e.method = select.text(14);
  e.ended = select.text(15);
  e.exit_status = select.number<int>(16);
  e.run = select.number<std::int64_t>(17);
  e.sent = select.text(18);
  e.who = {select.text(19), select.text(20), select.text(21)};
  e.reason = select.text(22);
  return e;
}

Calibration calibration_of(Statement& select) {
  Calibration c;
  c.id = select.number<std::int64_t>(0).value_or(0);
  c.run = select.number<std::int64_t>(1).value_or(0);
  c.time = select.text(2);
  c.method = select.text(3);
  c.outcome = select.text(4);
  c.device = {select.number<std::int64_t>(5), select.number<std::int64_t>(6), select.number<std::int64_t>(7),
              select.text(8)};
  c.points = points_of(select.text(9));
  c.who = {select.text(10), select.text(11), select.text(12)};
  c.reason = select.text(13);
  return c;
}

}  // namespace

std::vector<Entry> select_entries(sqlite3* db, const Filter& filter, const Page& page) {
  return select_records<Entry>(db, "entries", kEntryColumns, filter, page, entry_of);
}

std::vector<Calibration> select_calibrations(sqlite3* db, const Filter& filter, const Page& page) {
  return select_records<Calibration>(db, "calibrations", kCalibrationColumns, filter, page, calibration_of);
}

}  // namespace qirhost::audit
