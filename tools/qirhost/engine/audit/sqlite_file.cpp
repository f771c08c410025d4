#include "tools/qirhost/engine/audit/sqlite_file.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/store/migrations/migrations.h"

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

int schema_version(sqlite3* db) {
  Statement version(db, "SELECT MAX(version) FROM schema_version");
  if (!version.ok() || sqlite3_step(version.get()) != SQLITE_ROW) return 0;
  return version.number<int>(0).value_or(0);
}

namespace {

// Within the open transaction: the steps not yet taken, each counted in schema_version.
std::string take_steps(sqlite3* db, const std::string& migration_set, const UnversionedStep& unversioned) {
  if (std::string error = execute_waiting(db,
                                          "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, "
                                          "name TEXT NOT NULL, applied TEXT NOT NULL)");
      !error.empty())
    return error;
  const std::vector<store::Migration> steps = store::migrations(migration_set);
  const int taken = schema_version(db);
  const int known = steps.empty() ? 0 : steps.back().version;
  if (taken > known) {
    return fmt::format("its schema is version {}, newer than this qirhost knows ({}): use a newer qirhost with it",
                       taken, known);
  }
  for (const auto& step : steps) {
    if (step.version <= taken) continue;
    if (std::string error = execute_waiting(db, step.sql); !error.empty()) return step.name + (": " + error);
    if (step.version == 1 && unversioned) {
      if (std::string error = unversioned(db); !error.empty()) return error;
    }
    Statement count(db, "INSERT INTO schema_version (version, name, applied) VALUES (?, ?, ?)");
    if (!count.ok()) return sqlite3_errmsg(db);
    count.bind(1, std::optional<int>(step.version));
    count.bind(2, std::string(step.name));
    count.bind(3, utc_now());
    if (sqlite3_step(count.get()) != SQLITE_DONE) return sqlite3_errmsg(db);
  }
  return {};
}

}  // namespace

sqlite3* open_shared(const std::filesystem::path& file, const std::string& migration_set, std::string& error,
                     const UnversionedStep& unversioned, bool refuse_damaged) {
  std::error_code made;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), made);
  if (made) {
    error = made.message();
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  // SQLite falls back to reading a file it may not write, and says nothing is wrong.
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = "it is read only here: it can be listed, not written";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (refuse_damaged) {
    if (std::string damage = damage_of(db); !damage.empty()) {
      error = "it is damaged (" + damage + "), and nothing is added to it; list what it still holds with " +
              "qirhost audit, then move it aside for a new one";
      sqlite3_close(db);
      return nullptr;
    }
  }
  error = execute_waiting(db, "PRAGMA journal_mode=WAL");
  if (error.empty()) error = execute_waiting(db, "BEGIN IMMEDIATE");
  if (error.empty()) error = take_steps(db, migration_set, unversioned);
  if (error.empty()) error = execute_waiting(db, "COMMIT");
  if (!error.empty()) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

namespace {

// `file` as an SQLite URI, its own characters kept as they are.
std::string uri_of(const std::filesystem::path& file, const char* query) {
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?" + query;
}

sqlite3* open_to_read(const std::string& uri, int flags, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The schema is read at the first statement: whether the file can be read this way shows here.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) return db;
  }
  error = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  return nullptr;
}

}  // namespace

// SQLite reads a WAL database through a log and a shared-memory file beside it, which a connection opened
// read-only makes and leaves behind. So a file this process may write is read through a connection that
// could write (and never does), which removes them as the last to close, as a writer does; a file it may
// not write is read as it stands when no log is beside it (no connection has it open), else through the
// log its writers keep.
sqlite3* open_for_reading(const std::filesystem::path& file, std::string& error) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0)
    return open_to_read(uri_of(file, "mode=rw"), SQLITE_OPEN_READWRITE, error);
  std::error_code missing;
  if (!std::filesystem::exists(file.string() + "-wal", missing))
    return open_to_read(uri_of(file, "mode=ro&immutable=1"), SQLITE_OPEN_READONLY, error);
  return open_to_read(uri_of(file, "mode=ro"), SQLITE_OPEN_READONLY, error);
}

std::string damage_of(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check(1)");
  // A check that cannot run on a file that is no database at all leaves that to be said where it is used.
  const bool ran = check.ok() && sqlite3_step(check.get()) == SQLITE_ROW;
  if (!ran) return (sqlite3_errcode(db) & 0xff) == SQLITE_CORRUPT ? sqlite3_errmsg(db) : "";
  const std::string found = check.text(0);
  return found == "ok" ? "" : found;
}

}  // namespace qirhost::audit
