#include "tools/qirhost/engine/audit/audit_trail.h"

#include <set>

#include "tools/qirhost/engine/audit/audit_queries.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit/calibration_json.h"
#include "tools/qirhost/engine/audit/sqlite_file.h"

namespace qirhost::audit {
namespace {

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
CREATE TABLE IF NOT EXISTS calibrations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  run INTEGER REFERENCES entries(id),
  time TEXT NOT NULL,
  method TEXT NOT NULL,
  outcome TEXT NOT NULL,
  manufacturer_id INTEGER,
  device_type INTEGER,
  device_id INTEGER,
  tag TEXT NOT NULL,
  points TEXT NOT NULL,
  account TEXT NOT NULL,
  host_name TEXT NOT NULL,
  named_user TEXT NOT NULL,
  reason TEXT NOT NULL
);
)";

// Columns of `entries` later than its first form: a database an older qirhost made gains them when opened,
// its records reading "" there.
constexpr const char* kLaterColumns[] = {"sent", "account", "host_name", "named_user", "reason"};

std::string add_later_columns(sqlite3* db) {
  std::set<std::string> present;
  {
    Statement columns(db, "PRAGMA table_info(entries)");
    if (!columns.ok()) return sqlite3_errmsg(db);
    while (sqlite3_step(columns.get()) == SQLITE_ROW) present.insert(columns.text(1));
  }
  for (const char* column : kLaterColumns) {
    if (present.count(column)) continue;
    const std::string add = std::string("ALTER TABLE entries ADD COLUMN ") + column + " TEXT NOT NULL DEFAULT ''";
    if (std::string error = execute_waiting(db, add.c_str()); !error.empty()) return error;
  }
  return {};
}

void hide_secret(Entry& entry) {
  if (!is_secret(entry.variable)) return;
  entry.before.clear();
  if (!entry.sent.empty()) entry.sent = kChanged;
  if (!entry.after.empty() || entry.outcome == "sent") entry.after = kChanged;
}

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
  db_ = open_shared(file, kSchema, error, add_later_columns, true);
  if (!db_) throw AuditError("cannot open the audit trail " + file.string() + ": " + error);
}

AuditTrail::~AuditTrail() { sqlite3_close(db_); }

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
    execute("BEGIN IMMEDIATE");
  } catch (const AuditError& e) {
    throw AuditError(kept + e.what());
  }
  try {
    work();
    execute("COMMIT");
  } catch (const AuditError& e) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw AuditError(kept + e.what());
  }
}

std::int64_t AuditTrail::record(Entry entry) {
  std::vector<Entry> one{std::move(entry)};
  record_all(one);
  return one.front().id;
}

void AuditTrail::record_all(std::vector<Entry>& entries) {
  Statement insert(db_,
                   "INSERT INTO entries (kind, time, source, manufacturer_id, device_type, device_id, tag, variable, "
                   "before, after, command, response_code, outcome, method, ended, exit_status, run, sent, account, "
                   "host_name, named_user, reason) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) fail("cannot keep a record in the audit trail");
  std::vector<std::int64_t> ids;
  in_transaction([&] {
    for (Entry entry : entries) {
      if (entry.time.empty()) entry.time = utc_now();
      if (entry.who.account.empty()) entry.who = who_;
      hide_secret(entry);
      insert.reset();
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
      insert.bind(18, entry.sent);
      insert.bind(19, entry.who.account);
      insert.bind(20, entry.who.host);
      insert.bind(21, entry.who.user);
      insert.bind(22, entry.reason);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db_));
      ids.push_back(sqlite3_last_insert_rowid(db_));
    }
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].id = ids[i];
    if (entries[i].who.account.empty()) entries[i].who = who_;
  }
}

void AuditTrail::withdraw(const std::vector<std::int64_t>& changes) {
  if (changes.empty()) return;
  Statement remove(db_, "DELETE FROM entries WHERE id = ? AND kind = 'change'");
  if (!remove.ok()) fail("cannot withdraw a record from the audit trail");
  in_transaction([&] {
    for (std::int64_t id : changes) {
      remove.reset();
      remove.bind(1, std::optional<std::int64_t>(id));
      if (sqlite3_step(remove.get()) != SQLITE_DONE) throw AuditError(sqlite3_errmsg(db_));
    }
  });
}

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
  if (calibration.time.empty()) calibration.time = utc_now();
  if (calibration.who.account.empty()) calibration.who = who_;
  Statement insert(db_,
                   "INSERT INTO calibrations (run, time, method, outcome, manufacturer_id, device_type, device_id, "
                   "tag, points, account, host_name, named_user, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.ok()) fail("cannot keep a record in the audit trail");
  insert.bind(1, std::optional<std::int64_t>(calibration.run));
  insert.bind(2, calibration.time);
  insert.bind(3, calibration.method);
  insert.bind(4, calibration.outcome);
  insert.bind(5, calibration.device.manufacturer_id);
  insert.bind(6, calibration.device.device_type);
  insert.bind(7, calibration.device.device_id);
  insert.bind(8, calibration.device.tag);
  insert.bind(9, points_json(calibration.points).dump());
  insert.bind(10, calibration.who.account);
  insert.bind(11, calibration.who.host);
  insert.bind(12, calibration.who.user);
  insert.bind(13, calibration.reason);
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
