/*
 * Keeps and lists the rows of the audit database. A write fills in a missing time and signer,
 * replaces an entry's secret values, then steps a prepared insert inside one immediate
 * transaction; settle and finish_run later update the same row by the id that insert gave.
 * Failures reach the caller as AuditError, naming the file. Reading goes through the open
 * AuditTrail or through read_existing, which opens a connection for one query and closes it.
 */
#include "tools/qirhost/engine/audit/audit_trail.h"

#include <set>

#include "tools/qirhost/engine/audit/audit_queries.h"
#include "tools/qirhost/engine/audit/audit_rows.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit/calibration_json.h"
#include "tools/qirhost/engine/audit/sqlite_file.h"

namespace qirhost::audit {
namespace {

// Columns of `entries` later than its first form: a database an older qirhost made gains them when opened,
// its records reading "" there. A database made since has them from the schema's first step.
constexpr const char* kLaterColumns[] = {"sent", "account", "host_name", "named_user", "reason"};

// Runs inside the transaction open_shared holds, right after the first schema step, so a failure
// here undoes that step too. A table that has sent and account but not the rest gets three ALTERs:
// host_name, named_user and reason.
std::string add_later_columns(sqlite3* db) {
  std::set<std::string> present;
  {
    Statement columns(db, "PRAGMA table_info(entries)");
    if (!columns.ok()) return sqlite3_errmsg(db);
    while (sqlite3_step(columns.get()) == SQLITE_ROW) present.insert(columns.text(1));
  }
  for (const char* column : kLaterColumns) {
    if (present.count(column)) continue;
    // SQLite adds a NOT NULL column only with a default that is not null; old rows read that
    // default.
    const std::string add = std::string("ALTER TABLE entries ADD COLUMN ") + column + " TEXT NOT NULL DEFAULT ''";
    if (std::string error = execute_waiting(db, add.c_str()); !error.empty()) return error;
  }
  return {};
}

}  // namespace

// A marker takes the place of sent and after where they held something, so the record still shows
// that a value was there. An outcome of "sent" marks after even when it is empty. Secrecy goes by
// entry.variable, which must be filled in first.
void hide_secret(Entry& entry) {
  if (!is_secret(entry.variable)) return;
  entry.before.clear();
  if (!entry.sent.empty()) entry.sent = kChanged;
  if (!entry.after.empty() || entry.outcome == "sent") entry.after = kChanged;
}

// Works on a copy, so the caller's entry keeps its plain values. An empty account has the whole of
// who replaced, whatever else it held.
Entry kept_entry(Entry entry, const Who& who) {
  if (entry.time.empty()) entry.time = utc_now();
  if (entry.who.account.empty()) entry.who = who;
  hide_secret(entry);
  return entry;
}

Calibration kept_calibration(Calibration calibration, const Who& who) {
  if (calibration.time.empty()) calibration.time = utc_now();
  if (calibration.who.account.empty()) calibration.who = who;
  return calibration;
}

std::filesystem::path default_file() {
  auto folder = data_folder();
  if (!folder) {
    throw AuditError("no folder for the audit trail: set HOME or XDG_DATA_HOME, or name one with --audit FILE");
  }
  return *folder / "audit.db";
}

// open_shared closes the connection itself when it fails, so throwing here, where the destructor
// will not run, leaves none open.
AuditTrail::AuditTrail(const std::filesystem::path& file) : file_(file) {
  std::string error;
  db_ = open_shared(file, "sqlite/audit", error, add_later_columns, true);
  if (!db_) throw AuditError("cannot open the audit trail " + file.string() + ": " + error);
}

AuditTrail::~AuditTrail() { sqlite3_close(db_); }

// sqlite3_errmsg tells of the latest call on the connection, so call this straight after the one
// that failed.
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

// One immediate transaction: `work` throws AuditError to keep nothing of it.
void AuditTrail::in_transaction(const std::function<void()>& work) {
  const std::string kept = "cannot keep a record in the audit trail " + file_.string() + ": ";
  try {
    // IMMEDIATE takes the write lock now, so the wait for another process comes here and not
    // halfway through the work. If it fails there is no transaction to roll back, hence the
    // separate try.
    execute("BEGIN IMMEDIATE");
  } catch (const AuditError& e) {
    throw AuditError(kept + e.what());
  }
  try {
    work();
    execute("COMMIT");
  } catch (const AuditError& e) {
    // The result is ignored because after some errors SQLite has already rolled back by itself.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw AuditError(kept + e.what());
  }
}

std::int64_t AuditTrail::record(Entry entry) {
  std::vector<Entry> one{std::move(entry)};
  record_all(one);
  return one.front().id;
}

// Ids are handed out only after COMMIT, so a failed batch leaves the caller's entries untouched:
// with three entries and the third refused, the first two inserts are rolled back and no id is
// set.
void AuditTrail::record_all(std::vector<Entry>& entries) {
  static const std::string sql = insertion("entries", kEntryInsertColumns, kEntryInsertCount, false);
  Statement insert(db_, sql.c_str());
  if (!insert.ok()) fail("cannot keep a record in the audit trail");
  std::vector<std::int64_t> ids;
  in_transaction([&] {
    for (const Entry& given : entries) {
      const Entry entry = kept_entry(given, who_);
      // A stepped statement takes no new bindings until it is reset.
      insert.reset();
      bind_entry(insert, entry);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db_));
      ids.push_back(sqlite3_last_insert_rowid(db_));
    }
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].id = ids[i];
    // The signer is copied back, but not the stamped time or the replaced secrets.
    if (entries[i].who.account.empty()) entries[i].who = who_;
  }
}

void AuditTrail::withdraw(const std::vector<std::int64_t>& changes) {
  if (changes.empty()) return;
  // The kind test spares a run's row even if its id is passed. An id that matches nothing deletes
  // nothing and is no error.
  Statement remove(db_, "DELETE FROM entries WHERE id = ? AND kind = 'change'");
  if (!remove.ok()) fail("cannot withdraw a record from the audit trail");
  in_transaction([&] {
    for (std::int64_t id : changes) {
      remove.reset();
      // A bare integer would pick bind's double overload; the optional has it bound as an integer.
      remove.bind(1, std::optional<std::int64_t>(id));
      if (sqlite3_step(remove.get()) != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db_));
    }
  });
}

// Needs the id that record gave, and the variable's name: it is not written, but it tells
// hide_secret whether to replace the values.
void AuditTrail::settle(Entry change) {
  hide_secret(change);
  Statement update(db_,
                   "UPDATE entries SET sent = ?, after = ?, response_code = ?, outcome = ? "
                   "WHERE id = ? AND kind = 'change'");
  if (!update.ok()) fail("cannot keep a record in the audit trail");
  update.bind(1, change.sent);
  update.bind(2, change.after);
  update.bind(3, change.response_code);
  update.bind(4, change.outcome);
  update.bind(5, std::optional<std::int64_t>(change.id));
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

std::vector<Entry> AuditTrail::entries(const Filter& filter, const Page& page) {
  try {
    return select_entries(db_, filter, page);
  } catch (const AuditError& error) {
    throw AuditError("cannot read the audit trail " + file_.string() + ": " + error.what());
  }
}

std::int64_t AuditTrail::record_calibration(Calibration calibration) {
  calibration = kept_calibration(std::move(calibration), who_);
  static const std::string sql = insertion("calibrations", kCalibrationInsertColumns, kCalibrationInsertCount, false);
  Statement insert(db_, sql.c_str());
  if (!insert.ok()) fail("cannot keep a record in the audit trail");
  // Bound before the transaction opens, so the write lock is held just for the insert.
  bind_calibration(insert, calibration);
  std::int64_t id = 0;
  in_transaction([&] {
    if (sqlite3_step(insert.get()) != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db_));
    id = sqlite3_last_insert_rowid(db_);
  });
  return id;
}

std::vector<Calibration> AuditTrail::calibrations(const Filter& filter, const Page& page) {
  try {
    return select_calibrations(db_, filter, page);
  } catch (const AuditError& error) {
    throw AuditError("cannot read the audit trail " + file_.string() + ": " + error.what());
  }
}

namespace {

// What `select` finds in the database at `file`, read without writing; nothing, and no database made,
// when there is no such file.
template <typename Select>
auto read_existing(const std::filesystem::path& file, Select select) -> decltype(select(nullptr)) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return {};
  std::string why;
  // Takes no schema steps, unlike the constructor, so select meets the columns the file already
  // has.
  sqlite3* db = open_for_reading(file, why);
  if (!db) throw AuditError("cannot read the audit trail " + file.string() + ": " + why);
  try {
    auto found = select(db);
    sqlite3_close(db);
    return found;
  } catch (const AuditError& failed) {
    sqlite3_close(db);
    throw AuditError("cannot read the audit trail " + file.string() + ": " + failed.what());
  }
}

}  // namespace

std::vector<Entry> read_entries(const std::filesystem::path& file, const Filter& filter, const Page& page) {
  return read_existing(file, [&](sqlite3* db) { return select_entries(db, filter, page); });
}

std::vector<Calibration> read_calibrations(const std::filesystem::path& file, const Filter& filter, const Page& page) {
  return read_existing(file, [&](sqlite3* db) { return select_calibrations(db, filter, page); });
}

}  // namespace qirhost::audit
