// The historian: samples of device variables in an SQLite database (history.db in qirhost's data folder,
// beside the audit trail), one table keyed by device id, variable and UTC time, so that a time range of a
// variable is one index range. Several qirhost processes may write it at once (WAL, a busy timeout).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qirhost/engine/history/samples.h"

struct sqlite3;

namespace qirhost::history {

// The database cannot be opened, written or read.
class HistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// history.db in qirhost's data folder. Throws HistoryError when there is none.
std::filesystem::path default_file();

// A bound of a time range: YYYY-MM-DD (midnight UTC) or a UTC time YYYY-MM-DDTHH:MM[:SS][Z], one beyond
// what the clock holds as far as it goes; nothing for text of any other form.
std::optional<Time> time_bound(const std::string& text);

// What the history holds of one variable of one device.
struct KeptVariable {
  std::int64_t device_id = 0;
  std::string variable;
  std::int64_t samples = 0;
  Time first;
  Time last;
};

class Historian {
 public:
  // Opens the database, making it and its folders when missing. Throws HistoryError.
  explicit Historian(const std::filesystem::path& file);
  // Opens an existing database only to read it, changing nothing (audit::open_for_reading): one this
  // process may not write is read as it is. Throws HistoryError.
  struct ToRead {};
  Historian(const std::filesystem::path& file, ToRead);
  ~Historian();
  Historian(const Historian&) = delete;
  Historian& operator=(const Historian&) = delete;

  // Keeps the samples of one device in one transaction; a reading of a variable at a time already kept
  // replaces it.
  void add(std::int64_t device_id, const std::vector<Sample>& samples) { add({{device_id, samples}}); }
  // Keeps the samples of several devices in one transaction, as add does one device's.
  void add(const std::vector<DeviceSamples>& batch);

  // The devices that have samples, ascending.
  std::vector<std::int64_t> devices();
  // Every variable of every device the history holds, by device and then name.
  std::vector<KeptVariable> contents();
  // One device's samples of `variables` from `since` (inclusive) to `until` (exclusive).
  SampleTable read(std::int64_t device_id, const std::vector<std::string>& variables, std::optional<Time> since,
                   std::optional<Time> until);

 private:
  [[noreturn]] void fail(const std::string& what);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
};

}  // namespace qirhost::history
