// SQLite files made before the schema had versions, as qirhost made them then, taken up to the current
// schema in place when first opened to write, their records kept; read, they are left as they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/store/migrations/migrations.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

// The audit trail's tables as qirhost made them before versions: the first form of `entries`, to which
// each opening added the later columns.
constexpr const char* kUnversionedAudit = R"(
CREATE TABLE entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, time TEXT NOT NULL, source TEXT NOT NULL,
  manufacturer_id INTEGER, device_type INTEGER, device_id INTEGER, tag TEXT NOT NULL, variable TEXT NOT NULL,
  before TEXT NOT NULL, after TEXT NOT NULL, command INTEGER, response_code INTEGER, outcome TEXT NOT NULL,
  method TEXT NOT NULL, ended TEXT NOT NULL, exit_status INTEGER, run INTEGER REFERENCES entries(id));
CREATE INDEX entries_by_device ON entries(device_id, time);
)";
constexpr const char* kLaterColumnsAndCalibrations = R"(
ALTER TABLE entries ADD COLUMN sent TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN account TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN host_name TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN named_user TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN reason TEXT NOT NULL DEFAULT '';
CREATE TABLE calibrations (
  id INTEGER PRIMARY KEY AUTOINCREMENT, run INTEGER REFERENCES entries(id), time TEXT NOT NULL, method TEXT NOT NULL,
  outcome TEXT NOT NULL, manufacturer_id INTEGER, device_type INTEGER, device_id INTEGER, tag TEXT NOT NULL,
  points TEXT NOT NULL, account TEXT NOT NULL, host_name TEXT NOT NULL, named_user TEXT NOT NULL,
  reason TEXT NOT NULL);
)";
constexpr const char* kOneChange = R"(
INSERT INTO entries (kind, time, source, device_id, tag, variable, before, after, outcome, method, ended)
  VALUES ('change', '2026-12-01T10:00:00.000Z', 'write', 1193046, 'FT-100', 'flow_units', 'l/s', 'm3/h',
          'confirmed', '', '');
)";
constexpr const char* kUnversionedHistory = R"(
CREATE TABLE samples (device_id INTEGER NOT NULL, variable TEXT NOT NULL, time INTEGER NOT NULL,
  value REAL NOT NULL, unit TEXT NOT NULL, PRIMARY KEY (device_id, variable, time)) WITHOUT ROWID;
INSERT INTO samples VALUES (1193046, 'flow_value', 1800000000000, 12.5, 'm3/h');
)";

void run_sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, ("PRAGMA journal_mode=WAL;" + sql).c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The steps the file counts as taken; -1 when it has no count at all.
int version_of(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* select = nullptr;
  int version = -1;
  if (sqlite3_prepare_v2(db, "SELECT MAX(version) FROM schema_version", -1, &select, nullptr) == SQLITE_OK &&
      sqlite3_step(select) == SQLITE_ROW)
    version = sqlite3_column_int(select, 0);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return version;
}

int latest(const std::string& set) { return qirhost::store::migrations(set).back().version; }

class SqliteMigration : public ::testing::Test {
 protected:
  std::filesystem::path audit() const { return folder_.path() / "audit.db"; }
  std::filesystem::path history() const { return folder_.path() / "history.db"; }
  qirhost::store::Location location() const { return {"", audit().string(), history().string()}; }

  TempFolder folder_;
};

TEST_F(SqliteMigration, FilesOfTodaysFormAreTakenUpToTheSchemaWithTheirRecords) {
  run_sql(audit(), std::string(kUnversionedAudit) + kLaterColumnsAndCalibrations + kOneChange);
  run_sql(history(), kUnversionedHistory);

  // Read, they are left as they are, holding no events or versions yet.
  {
    const auto reader = qirhost::store::open_store_to_read(location());
    EXPECT_EQ(reader->entries().size(), 1u);
    EXPECT_TRUE(reader->events().empty());
    EXPECT_TRUE(reader->configurations(1193046).empty());
    EXPECT_EQ(reader->contents().size(), 1u);
  }
  EXPECT_EQ(version_of(audit()), -1);
  EXPECT_EQ(version_of(history()), -1);

  auto store = qirhost::store::open_store(location(), {qirhost::store::Part::kAudit, qirhost::store::Part::kHistory});
  EXPECT_EQ(version_of(audit()), latest("sqlite/audit"));
  EXPECT_EQ(version_of(history()), latest("sqlite/history"));
  const auto entries = store->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].variable, "flow_units");
  EXPECT_EQ(entries[0].after, "m3/h");
  EXPECT_EQ(store->contents().at(0).samples, 1);
  // What the new steps made is there to use, and the ids go on from the old records.
  EXPECT_GT(store->record(entries[0]), entries[0].id);
  EXPECT_EQ(store->append({}), 1);
  store.reset();
  // Opened again, nothing is taken twice.
  qirhost::store::open_store(location(), {qirhost::store::Part::kAudit});
  EXPECT_EQ(version_of(audit()), latest("sqlite/audit"));
}

TEST_F(SqliteMigration, AFileOlderStillGainsTheLaterColumnsFirst) {
  run_sql(audit(), std::string(kUnversionedAudit) + kOneChange);
  auto store = qirhost::store::open_store(location(), {qirhost::store::Part::kAudit});
  qirhost::audit::Entry entry = store->entries().at(0);
  EXPECT_EQ(entry.who.host, "");  // the record of its time names nobody
  entry.who = {"engineer", "workstation-2", ""};
  store->record(entry);
  EXPECT_EQ(store->entries().back().who.host, "workstation-2");
  EXPECT_EQ(store->calibrations().size(), 0u);
}

TEST_F(SqliteMigration, AFileOfANewerSchemaIsRefusedAndLeftAsItIs) {
  run_sql(audit(),
          "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied TEXT "
          "NOT NULL); INSERT INTO schema_version VALUES (99, '0099_future', '2030-01-01');");
  try {
    qirhost::store::open_store(location(), {qirhost::store::Part::kAudit});
    FAIL() << "opened";
  } catch (const qirhost::audit::AuditError& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot open the audit trail " + audit().string()));
    EXPECT_THAT(error.what(), HasSubstr("its schema is version 99, newer than this qirhost knows"));
  }
  EXPECT_EQ(version_of(audit()), 99);
}

}  // namespace
}  // namespace qirtest
