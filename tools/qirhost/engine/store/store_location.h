// Where the store keeps its records, as a subcommand's options and the environment choose: `--store URL`
// wins over the QIRHOST_STORE setting, which wins over the SQLite files (--audit FILE, --history FILE or
// their defaults in qirhost's data folder). Naming a file with --audit or --history chooses SQLite for
// that command, whatever the setting says.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "tools/qirhost/engine/store/store.h"

namespace qirhost::store {

inline constexpr const char* kStoreSetting = "QIRHOST_STORE";

struct Location {
  std::string url;           // postgresql://...; empty for the SQLite files
  std::string audit_file;    // empty: audit.db in qirhost's data folder
  std::string history_file;  // empty: history.db beside it
};

// The location the options name (each empty when not given), the setting read from the environment.
Location choose_location(const std::string& store_url, const std::string& audit_file, const std::string& history_file);

// Why `url` names no PostgreSQL database this store can use; nothing when it can. The words name the URL
// with its password masked.
std::optional<std::string> url_refusal(const std::string& url);

// The parts of the store a command keeps records in, opened at once by open_store so that one that cannot
// be kept stops the command before it sends anything to a device.
enum class Part { kAudit, kHistory };

// The store at `where`, for keeping records: an SQLite file is made (with its folders) when first used,
// the parts in `now` at once; a PostgreSQL database is connected to at once. The schema is brought up to
// date when opened. Throws audit::AuditError (opening the audit trail), history::HistoryError (the
// history) or StoreError (a database that cannot be reached).
std::unique_ptr<Store> open_store(const Location& where, std::initializer_list<Part> now = {});

// The store at `where`, only to be read: nothing is made, and an SQLite file that does not exist holds no
// records. The audit trail's files are read without being written (audit::read_entries).
std::unique_ptr<Store> open_store_to_read(const Location& where);

}  // namespace qirhost::store
