/*
 * Keeps audit records in a SQLite database, over one connection that an AuditTrail holds until it
 * is destroyed. Adding a record returns its id, and that id later serves to complete a change with
 * its result or a run with its end. Reading gives the records back in the order they were made.
 * Values of secret variables are masked before they are bound to a statement, and failures reach
 * the caller as AuditError.
 */
#include "tools/qirhost/audit/audit_trail.h"

#include "tools/qirhost/audit/audit_time.h"
#include "tools/qirhost/audit/sqlite_file.h"

namespace qirhost::audit {
namespace {

// With IF NOT EXISTS this can run on a database that already has the table and leaves it alone.
// Text columns are NOT NULL and hold an empty string for an unknown value, while unknown numbers
// are NULL.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  time TEXT NOT NULL,
  source TEXT NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  device_id INTEGER,
  tag TEXT NOT NULL,
  variable TEXT NOT NULL,
  before TEXT NOT NULL,
  after TEXT NOT NULL,
  command INTEGER,
  response_code INTEGER,
  outcome TEXT NOT NULL,
  method TEXT NOT NULL,
  ended TEXT NOT NULL,
  exit_status INTEGER,
  run INTEGER REFERENCES entries(id)
);
CREATE INDEX IF NOT EXISTS entries_by_device ON entries(device_id, time);
)";

// The old value is dropped, and the new one becomes a fixed mark if there was a value or the
// outcome is "sent". A refused change with an empty after stays empty, so the trail does not claim
// a change.
void hide_secret(Entry& entry) {
  if (!is_secret(entry.variable)) return;
  entry.before.clear();
  if (!entry.after.empty() || entry.outcome == "sent") entry.after = kChanged;
}

// The same words stand as literals in the WHERE clauses of settle and finish_run and in entries,
// so they must change together.
const char* kind_name(Kind kind) { return kind == Kind::kRun ? "run" : "change"; }

}  // namespace

std::filesystem::path default_file() {
  auto folder = data_folder();
  if (!folder) {
    throw AuditError("no folder for the audit trail: set HOME or XDG_DATA_HOME, or name one with --audit FILE");
  }
  return *folder / "audit.db";
}

AuditTrail::AuditTrail(const std::filesystem::path& file) : file_(file) {
  std::string error;
  db_ = open_shared(file, kSchema, error);
  if (!db_) throw AuditError("cannot open the audit trail " + file.string() + ": " + error);
}

AuditTrail::~AuditTrail() { sqlite3_close(db_); }

// Does not return. SQLite's message describes the most recent failed call on db_, so this has to
// be called before the connection is used again.
void AuditTrail::fail(const std::string& what) {
  std::string message = what + " " + file_.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
  if (db_ && what.rfind("cannot open", 0) == 0) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  throw AuditError(message);
}

void AuditTrail::execute(const char* sql) {
  if (std::string error = execute_waiting(db_, sql); !error.empty()) throw AuditError(error);
}

std::int64_t AuditTrail::record(Entry entry) {
  if (entry.time.empty()) entry.time = utc_now();
  hide_secret(entry);
  // The statement is prepared and bound before the transaction begins, so a failed preparation can
  // throw with nothing to roll back.
  Statement insert(db_,
                   "INSERT INTO entries (kind, time, source, manufacturer_id, device_type, device_id, tag, variable, "
                   "before, after, command, response_code, outcome, method, ended, exit_status, run) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) fail("cannot keep a record in the audit trail");
  insert.bind(1, std::string(kind_name(entry.kind)));
  insert.bind(2, entry.time);
  insert.bind(3, entry.source);
  insert.bind(4, entry.device.manufacturer_id);
  insert.bind(5, entry.device.device_type);
  insert.bind(6, entry.device.device_id);
  insert.bind(7, entry.device.tag);
  insert.bind(8, entry.variable);
  insert.bind(9, entry.before);
  insert.bind(10, entry.after);
  insert.bind(11, entry.command);
  insert.bind(12, entry.response_code);
  insert.bind(13, entry.outcome);
  insert.bind(14, entry.method);
  insert.bind(15, entry.ended);
  insert.bind(16, entry.exit_status);
  insert.bind(17, entry.run);
  try {
    // IMMEDIATE takes the write lock here instead of at the insert.
    execute("BEGIN IMMEDIATE");
  } catch (const AuditError& e) {
    throw AuditError("cannot keep a record in the audit trail " + file_.string() + ": " + e.what());
  }
  if (sqlite3_step(insert.get()) != SQLITE_DONE) {
    // The message is copied first, because the ROLLBACK would replace it.
    const std::string why = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw AuditError("cannot keep a record in the audit trail " + file_.string() + ": " + why);
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  try {
    execute("COMMIT");
  } catch (const AuditError& e) {
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN on this
    // connection fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw AuditError("cannot keep a record in the audit trail " + file_.string() + ": " + e.what());
  }
  return id;
}

// The entry must carry its variable as well as its id, because only the variable's name tells
// hide_secret to mask the new value. The row's time, before and command stay as they were
// recorded.
void AuditTrail::settle(Entry change) {
  hide_secret(change);
  Statement update(db_,
                   "UPDATE entries SET after = ?, response_code = ?, outcome = ? WHERE id = ? AND kind = 'change'");
  if (!update.ok()) fail("cannot keep a record in the audit trail");
  update.bind(1, change.after);
  update.bind(2, change.response_code);
  update.bind(3, change.outcome);
  update.bind(4, std::optional<std::int64_t>(change.id));
  // One statement outside a transaction is a transaction of its own.
  if (sqlite3_step(update.get()) != SQLITE_DONE) fail("cannot keep a record in the audit trail");
}

void AuditTrail::finish_run(std::int64_t run, const std::string& outcome, int exit_status) {
  Statement update(db_, "UPDATE entries SET ended = ?, outcome = ?, exit_status = ? WHERE id = ? AND kind = 'run'");
  if (!update.ok()) fail("cannot keep a record in the audit trail");
  update.bind(1, utc_now());
  update.bind(2, outcome);
  update.bind(3, std::optional<int>(exit_status));
  update.bind(4, std::optional<std::int64_t>(run));
  if (sqlite3_step(update.get()) != SQLITE_DONE) fail("cannot keep a record in the audit trail");
}

std::vector<Entry> AuditTrail::entries(const Filter& filter) {
  Statement select(db_,
                   "SELECT id, kind, time, source, manufacturer_id, device_type, device_id, tag, variable, before, "
                   "after, command, response_code, outcome, method, ended, exit_status, run FROM entries "
                   "WHERE (?1 IS NULL OR device_id = ?1) AND (?2 IS NULL OR time >= ?2) ORDER BY id");
  if (!select.ok()) fail("cannot read the audit trail");
  // A parameter that is NULL, as ?2 is when left unbound, switches its condition off. With a
  // device id given, records without one drop out, because comparing NULL with it is not true.
  select.bind(1, filter.device_id);
  if (filter.since) select.bind(2, *filter.since);
  std::vector<Entry> found;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
    Entry e;
    // The column numbers follow the order of the SELECT list above, so the two must change
    // together.
    e.id = *select.number<std::int64_t>(0);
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
    found.push_back(std::move(e));
  }
  // The loop also ends on an error, and then the part read so far is not returned.
  if (step != SQLITE_DONE) fail("cannot read the audit trail");
  return found;
}

std::vector<Entry> read_entries(const std::filesystem::path& file, const Filter& filter) {
  std::error_code error;
  // This overload of exists does not throw but returns false on an error, so a path that cannot be
  // examined gives an empty list, just like a missing file.
  if (!std::filesystem::exists(file, error)) return {};
  return AuditTrail(file).entries(filter);
}

}  // namespace qirhost::audit
