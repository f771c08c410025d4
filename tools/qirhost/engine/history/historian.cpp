/*
 * Stores and returns samples through one SQLite connection, opened by the constructor for writing
 * or for reading alone and closed by the destructor. A write runs one prepared insert over a whole
 * batch inside a transaction, so the batch is kept entirely or not at all. A read runs one query
 * per variable and lets SampleTableMaker merge the results into rows by time. Times go in and out
 * as whole milliseconds, and database failures surface as HistoryError with the file's name.
 */
#include "tools/qirhost/engine/history/historian.h"

#include <algorithm>
#include <limits>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/audit/sqlite_file.h"
#include "tools/qirhost/engine/history/sample_table.h"

namespace qirhost::history {
using audit::Statement;

std::filesystem::path default_file() {
  auto folder = audit::data_folder();
  if (!folder)
    throw HistoryError("no folder for the history: set HOME or XDG_DATA_HOME, or name one with --history FILE");
  return *folder / "history.db";
}

Historian::Historian(const std::filesystem::path& file) : file_(file) {
  std::string error;
  db_ = audit::open_shared(file, "sqlite/history", error);
  if (!db_) throw HistoryError("cannot open the history " + file.string() + ": " + error);
  // A sample lost to a power cut is worth less than the time a flush per sample costs; WAL keeps the
  // database whole either way.
  audit::execute_waiting(db_, "PRAGMA synchronous=NORMAL");
}

Historian::Historian(const std::filesystem::path& file, ToRead) : file_(file) {
  std::string error;
  db_ = audit::open_for_reading(file, error);
  if (!db_) throw HistoryError("cannot read the history " + file.string() + ": " + error);
}

Historian::~Historian() { sqlite3_close(db_); }

// Takes its reason from the connection's latest error, so it has to be called before any other
// SQLite call on db_ replaces that.
void Historian::fail(const std::string& what) {
  throw HistoryError(what + " " + file_.string() + ": " + sqlite3_errmsg(db_));
}

// Times are cut to milliseconds before they become part of the key, so two readings of a variable
// within one millisecond count as the same time and the later one stays. An empty batch commits an
// empty transaction.
void Historian::add(const std::vector<DeviceSamples>& batch) {
  Statement insert(db_,
                   "INSERT OR REPLACE INTO samples (device_id, variable, time, value, unit) VALUES (?, ?, ?, ?, ?)");
  if (!insert.ok()) fail("cannot keep samples in the history");
  // IMMEDIATE takes the write lock here, so the wait for another writing process falls at the
  // start and not at the first insert, in the middle of the batch.
  if (std::string error = audit::execute_waiting(db_, "BEGIN IMMEDIATE"); !error.empty()) {
    throw HistoryError("cannot keep samples in the history " + file_.string() + ": " + error);
  }
  for (const auto& [device_id, samples] : batch) {
    for (const auto& sample : samples) {
      for (const auto& reading : sample.readings) {
        insert.reset();
        insert.bind(1, std::optional<std::int64_t>(device_id));
        insert.bind(2, reading.variable);
        insert.bind(3, std::optional<std::int64_t>(millis(sample.time)));
        insert.bind(4, reading.value);
        insert.bind(5, reading.unit);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
          // Copied before the rollback, which would replace the connection's message with its own
          // result.
          const std::string why = sqlite3_errmsg(db_);
          sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
          throw HistoryError("cannot keep samples in the history " + file_.string() + ": " + why);
        }
      }
    }
  }
  if (std::string error = audit::execute_waiting(db_, "COMMIT"); !error.empty()) {
    // A COMMIT that fails can leave the transaction open, and the next BEGIN on this connection
    // would then be refused.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw HistoryError("cannot keep samples in the history " + file_.string() + ": " + error);
  }
}

std::vector<std::int64_t> Historian::devices() {
  // One index look-up per device, however many samples each has.
  Statement next(db_, "SELECT MIN(device_id) FROM samples WHERE device_id > ?");
  if (!next.ok()) fail("cannot read the history");
  std::vector<std::int64_t> found;
  // Each round asks for the smallest id above the last one found. With devices 3 and 7 the answers
  // are 3, then 7, then NULL, which ends the loop.
  std::optional<std::int64_t> after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    next.reset();
    next.bind(1, after);
    // MIN without GROUP BY gives one row even when nothing matches, so the absence of a row is an
    // error and not the end.
    if (sqlite3_step(next.get()) != SQLITE_ROW) fail("cannot read the history");
    after = next.number<std::int64_t>(0);
    if (!after) return found;
    found.push_back(*after);
  }
}

std::vector<KeptVariable> Historian::contents() {
  Statement select(db_,
                   "SELECT device_id, variable, COUNT(*), MIN(time), MAX(time) FROM samples GROUP BY device_id, "
                   "variable ORDER BY device_id, variable");
  if (!select.ok()) fail("cannot read the history");
  std::vector<KeptVariable> kept;
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
    kept.push_back({*select.number<std::int64_t>(0), select.text(1), *select.number<std::int64_t>(2),
                    from_millis(*select.number<std::int64_t>(3)), from_millis(*select.number<std::int64_t>(4))});
  // The loop also stops on an error; without this check a broken read would pass for a complete,
  // shorter list.
  if (step != SQLITE_DONE) fail("cannot read the history");
  return kept;
}

SampleTable Historian::read(std::int64_t device_id, const std::vector<std::string>& variables,
                            std::optional<Time> since, std::optional<Time> until) {
  Statement select(db_,
                   "SELECT time, value, unit FROM samples WHERE device_id = ? AND variable = ? AND time >= ? AND "
                   "time < ? ORDER BY time");
  if (!select.ok()) fail("cannot read the history");
  SampleTableMaker table(variables);
  // The same statement serves each variable in turn; the rows of later variables join those of
  // earlier ones where the times agree.
  for (std::size_t column = 0; column < variables.size(); ++column) {
    select.reset();
    select.bind(1, std::optional<std::int64_t>(device_id));
    select.bind(2, variables[column]);
    // A missing bound becomes the end of the integer range, so one query text covers open and
    // closed ranges.
    select.bind(3, std::optional<std::int64_t>(since ? millis(*since) : std::numeric_limits<std::int64_t>::min()));
    select.bind(4, std::optional<std::int64_t>(until ? millis(*until) : std::numeric_limits<std::int64_t>::max()));
    // The next query starts again at the oldest time, so the table's insertion hint from the
    // previous column no longer fits.
    table.next_column();
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
      table.add(column, *select.number<std::int64_t>(0), select.real(1), select.text(2));
    if (step != SQLITE_DONE) fail("cannot read the history");
  }
  return std::move(table).table();
}

std::optional<Time> time_bound(const std::string& text) {
  auto time = audit::parse_utc(text);
  if (!time) return std::nullopt;
  using namespace std::chrono;
  // The limits are rounded to seconds so that the comparison stays in coarse units; bringing a far
  // date to the clock's finer ticks could overflow. Where the clock counts nanoseconds in 64 bits
  // it ends in the year 2262, so 9999-01-01 becomes Time::max().
  if (*time >= floor<seconds>(Time::max())) return Time::max();
  if (*time <= ceil<seconds>(Time::min())) return Time::min();
  return Time(*time);
}

}  // namespace qirhost::history
