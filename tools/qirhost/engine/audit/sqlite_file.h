// An SQLite database file in qirhost's data folder that several qirhost processes write at once: made with
// its folders when missing, in WAL mode, with a busy timeout that waits out another process's transaction.
// The audit trail and the historian keep their files this way.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qirhost::audit {

// Long enough for another qirhost to finish its transaction; each is short.
inline constexpr int kBusyTimeoutMs = 15000;

// $XDG_DATA_HOME/qirhost, or ~/.local/share/qirhost; nothing when neither HOME nor XDG_DATA_HOME says.
std::optional<std::filesystem::path> data_folder();

// Brings a database made before its schema had versions up to the first version's tables (columns added
// since it was made); answers the error's text, empty on success.
using UnversionedStep = std::function<std::string(sqlite3* db)>;

// Opens `file` for writing (making it and its folders), sets the busy timeout and WAL, and takes the
// schema's steps of `migration_set` (store/migrations/) it has not taken yet, in order, in one immediate
// transaction; `unversioned` runs with the first step. Answers the connection, or nullptr with `error`
// saying why: a database whose schema is newer than this qirhost knows is refused, as what this qirhost
// would add to it might not be what a newer one reads.
// With `refuse_damaged`, a database whose pages do not hold together (PRAGMA quick_check) is refused
// before anything is written to it: what is added to a damaged file may be lost with it, or damage it
// further.
sqlite3* open_shared(const std::filesystem::path& file, const std::string& migration_set, std::string& error,
                     const UnversionedStep& unversioned = {}, bool refuse_damaged = false);

// The steps of `migration_set` the database at `db` has taken: 0 for one made before the schema had
// versions, or with no tables yet.
int schema_version(sqlite3* db);

// Opens an existing `file` to read it and change nothing, leaving nothing beside it that was not there: a
// file this process may not write (another user's, on a read-only disk) is read as it is. Answers the
// connection, or nullptr with `error` saying why.
sqlite3* open_for_reading(const std::filesystem::path& file, std::string& error);

// What PRAGMA quick_check finds wrong with the database (its first finding); empty when nothing.
std::string damage_of(sqlite3* db);

// Runs `sql`, waiting out the few cases where SQLite gives up at once, without its busy handler, while
// another connection holds the database (two processes making a new database, or turning on WAL, at the
// same time), up to the busy timeout. Answers the error's text; empty on success.
std::string execute_waiting(sqlite3* db, const char* sql);

// Owns a prepared statement.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  sqlite3_stmt* get() { return statement_; }
  // Ready for new bindings and another step.
  void reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  void bind(int index, const std::string& text) {
    sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, double number) { sqlite3_bind_double(statement_, index, number); }
  template <typename Number>
  void bind(int index, const std::optional<Number>& number) {
    if (number) {
      sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(*number));
    } else {
      sqlite3_bind_null(statement_, index);
    }
  }

  std::string text(int column) {
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  template <typename Number>
  std::optional<Number> number(int column) {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return static_cast<Number>(sqlite3_column_int64(statement_, column));
  }
  double real(int column) { return sqlite3_column_double(statement_, column); }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace qirhost::audit
