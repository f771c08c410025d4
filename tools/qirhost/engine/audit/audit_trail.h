// The audit trail: every value qirhost sends to a device and every method run, in an SQLite database file
// that several qirhost processes may write at once (WAL, one transaction per record, a busy timeout). The
// store's SQLite backend (store/sqlite/) keeps the audit trail here; everything else reaches it through
// the store (store/store.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit/audit_entry.h"

struct sqlite3;

namespace qirhost::audit {

// The database cannot be opened, or a record cannot be kept.
class AuditError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Filter {
  std::optional<std::int64_t> device_id;
  std::optional<std::string> since;  // a bound from since_bound()
};

// Which of the records that pass a filter are read, chosen by the database, so that a page of a long
// trail costs a page: the latest `latest` of them (all when none), of those older than record `before`
// (the page before one that begins with that record). Always listed oldest first.
struct Page {
  std::optional<std::size_t> latest;
  std::optional<std::int64_t> before;
};

// $XDG_DATA_HOME/qirhost/audit.db, or ~/.local/share/qirhost/audit.db.
std::filesystem::path default_file();

class AuditTrail {
 public:
  // Opens the database, making it and its folders when missing. Throws AuditError when it cannot be written:
  // a file this process may only read, or a damaged database (which gets no more records).
  explicit AuditTrail(const std::filesystem::path& file);
  ~AuditTrail();
  AuditTrail(const AuditTrail&) = delete;
  AuditTrail& operator=(const AuditTrail&) = delete;

  // Who the records name from now on, unless an entry names someone itself.
  void sign(Who who) { who_ = std::move(who); }

  // Keeps the entry (stamped now unless it has a time; a lock code's values replaced); answers its id.
  std::int64_t record(Entry entry);
  // Keeps the entries in one transaction: all of them or, throwing AuditError, none. Sets their ids.
  void record_all(std::vector<Entry>& entries);
  // Removes changes recorded as about to be sent whose command never went on the line.
  void withdraw(const std::vector<std::int64_t>& changes);
  // A change recorded as it was sent gets what became of it: what the request carried, `after`, the
  // response code and the outcome.
  void settle(Entry change);
  // A run recorded at its start gets its end, how it ended and its exit status.
  void finish_run(std::int64_t run, const std::string& outcome, int exit_status);

  std::vector<Entry> entries(const Filter& filter = {}, const Page& page = {});

  // Keeps what a calibrating run leaves; answers its id.
  std::int64_t record_calibration(Calibration calibration);
  std::vector<Calibration> calibrations(const Filter& filter = {}, const Page& page = {});

  // The open database, for the other records the store keeps in the same file (the plant's events and
  // configuration versions), which its schema holds too.
  sqlite3* database() { return db_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void execute(const char* sql);
  [[noreturn]] void fail(const std::string& what);
  void in_transaction(const std::function<void()>& work);

  std::filesystem::path file_;
  Who who_;
  sqlite3* db_ = nullptr;
};

// The entries of the database at `file`, oldest first; none when there is no such file. The file is only
// read: one this process may not write is listed, and nothing is made or changed, beside it neither.
// Throws AuditError when it cannot be read.
std::vector<Entry> read_entries(const std::filesystem::path& file, const Filter& filter = {}, const Page& page = {});
std::vector<Calibration> read_calibrations(const std::filesystem::path& file, const Filter& filter = {},
                                           const Page& page = {});

}  // namespace qirhost::audit
