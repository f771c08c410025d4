// A disk that fills up at one chosen record of the audit trail: an SQLite trigger that fails the insert or
// update it names as a full disk does, so that a test meets the failure at exactly that step.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tools/qirhost/engine/audit/audit_trail.h"

namespace qirtest {

// `when`: the trigger's event and condition, for example
// "BEFORE INSERT ON entries WHEN NEW.variable = 'flow_units'" or "BEFORE UPDATE ON entries".
inline void fill_disk_at(const std::filesystem::path& file, const std::string& when) {
  { qirhost::audit::AuditTrail made(file); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const std::string sql = "CREATE TRIGGER disk_full " + when + " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace qirtest
