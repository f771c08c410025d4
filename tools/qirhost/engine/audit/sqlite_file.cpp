/*
 * Finds the data folder, opens a database there or elsewhere for shared writing, and runs
 * statements that may meet another process's lock. Opening sends each step through
 * execute_waiting, and the first error text skips the remaining steps and closes the connection.
 */
#include "tools/qirhost/engine/audit/sqlite_file.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qirhost::audit {

std::optional<std::filesystem::path> data_folder() {
  // A relative XDG_DATA_HOME is passed over in favour of HOME, so the folder never depends on the
  // working directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return std::filesystem::path(data) / "qirhost";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "qirhost";
  }
  return std::nullopt;
}

std::string execute_waiting(sqlite3* db, const char* sql) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (result == SQLITE_OK) return {};
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    // The low byte is the primary code: an extended code such as 261 gives 5, SQLITE_BUSY.
    const int primary = result & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline) {
      return text.empty() ? "error " + std::to_string(result) : text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

sqlite3* open_shared(const std::filesystem::path& file, const char* schema, std::string& error,
                     const Migration& migrate) {
  std::error_code made;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), made);
  if (made) {
    error = made.message();
    return nullptr;
  }
  sqlite3* db = nullptr;
  // SQLite can open a write-protected file read-only even when asked for writing, so success alone
  // does not prove that records can be kept.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_db_readonly(db, "main") == 1) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open can still leave a handle that must be closed, after its message is read.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // This comes before BEGIN because SQLite cannot switch to WAL inside a transaction.
  error = execute_waiting(db, "PRAGMA journal_mode=WAL");
  if (error.empty()) error = execute_waiting(db, "BEGIN IMMEDIATE");
  if (error.empty()) error = execute_waiting(db, schema);
  if (error.empty() && migrate) error = migrate(db);
  if (error.empty()) error = execute_waiting(db, "COMMIT");
  if (!error.empty()) {
    // The result is ignored: when the failure came before BEGIN, there is nothing to roll back.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace qirhost::audit
