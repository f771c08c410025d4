/*
 * Runs the statements for events and configuration versions on a connection the caller owns,
 * turning SQLite failures into StoreError. The SQL text and the mapping between rows and structs
 * come from plant_rows.h; what is decided here is stepping, transactions and how a missing table
 * reads.
 */
#include "tools/qirhost/engine/store/sqlite/sqlite_plant_records.h"

#include <algorithm>

#include "tools/qirhost/engine/audit/sqlite_file.h"
#include "tools/qirhost/engine/store/plant_rows.h"

namespace qirhost::store::sqlite {
namespace {

using audit::Statement;

bool has_table(sqlite3* db, const char* table) {
  Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  if (!find.ok()) throw StoreError(sqlite3_errmsg(db));
  find.bind(1, std::string(table));
  return sqlite3_step(find.get()) == SQLITE_ROW;
}

// For statements that return no rows: a row counts as a failure too.
void step_done(sqlite3* db, Statement& statement) {
  if (sqlite3_step(statement.get()) != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db));
}

}  // namespace

std::int64_t append_event(sqlite3* db, const plant::Event& event) {
  // Built once, on the first call, and reused by later ones.
  static const std::string sql = audit::insertion("events", kEventInsertColumns, kEventInsertCount, false);
  Statement insert(db, sql.c_str());
  if (!insert.ok()) throw StoreError(sqlite3_errmsg(db));
  bind_event(insert, event);
  // One statement is a transaction of its own, and the id it made is this connection's.
  step_done(db, insert);
  return sqlite3_last_insert_rowid(db);
}

std::vector<plant::Event> select_events(sqlite3* db, const EventFilter& filter, const audit::Page& page) {
  if (!has_table(db, "events")) return {};
  static const std::string sql = event_selection(false);
  Statement select(db, sql.c_str());
  if (!select.ok()) throw StoreError(sqlite3_errmsg(db));
  bind_event_filter(select, filter, page, -1);
  std::vector<plant::Event> found;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) found.push_back(event_of(select));
  // The loop also ends on an error, so the last step tells a complete listing from one cut short,
  // which is thrown away.
  if (step != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db));
  // Turned round because callers are promised the oldest first.
  std::reverse(found.begin(), found.end());
  return found;
}

int keep_configuration(sqlite3* db, const ConfigurationVersion& configuration) {
  static const std::string sql = configuration_insertion(false);
  // Prepared before the transaction begins, so a failure here leaves nothing to roll back.
  Statement insert(db, sql.c_str());
  if (!insert.ok()) throw StoreError(sqlite3_errmsg(db));
  bind_configuration(insert, configuration);
  // Immediate, so that another process numbering the same device's next version waits for this one.
  if (std::string error = audit::execute_waiting(db, "BEGIN IMMEDIATE"); !error.empty()) throw StoreError(error);
  // The insertion answers with a row holding the version number it gave.
  if (sqlite3_step(insert.get()) != SQLITE_ROW) {
    // Copied first, because the ROLLBACK would replace the connection's error message.
    const std::string why = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw StoreError(why);
  }
  const int version = insert.number<int>(0).value_or(0);
  // The statement has stopped at its row and still counts as running; SQLite refuses to commit
  // while a write is in progress. The number is read before this, as the reset ends access to the
  // row.
  insert.reset();
  if (std::string error = audit::execute_waiting(db, "COMMIT"); !error.empty()) {
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw StoreError(error);
  }
  return version;
}

// With a version, at most that one is selected and its data set is read too; without one, all of
// the device's versions are listed.
std::vector<ConfigurationVersion> select_configurations(sqlite3* db, std::int64_t device_id,
                                                        std::optional<int> version) {
  if (!has_table(db, "configuration_versions")) return {};
  Statement select(db, configuration_selection(false, version.has_value()).c_str());
  if (!select.ok()) throw StoreError(sqlite3_errmsg(db));
  select.bind(1, std::optional<std::int64_t>(device_id));
  // The second parameter exists only in the statement built for a single version.
  if (version) select.bind(2, version);
  std::vector<ConfigurationVersion> found;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
    found.push_back(configuration_of(select, version.has_value()));
  if (step != SQLITE_DONE) throw StoreError(sqlite3_errmsg(db));
  return found;
}

}  // namespace qirhost::store::sqlite
