/*
 * Routes each store operation to the object that holds its records: audit entries and calibrations
 * to the audit trail, samples to the historian, events and configuration versions to SQL run on
 * the audit trail's own connection. Writers reach the files through trail() and historian(), which
 * open them on demand and keep them open. A read-only store never opens the trail: its audit and
 * plant reads go to the file directly, and trail() throws.
 */
#include "tools/qirhost/engine/store/sqlite/sqlite_store.h"

#include <filesystem>

#include "tools/qirhost/engine/audit/sqlite_file.h"
#include "tools/qirhost/engine/store/plant_rows.h"
#include "tools/qirhost/engine/store/sqlite/sqlite_plant_records.h"

namespace qirhost::store {
namespace {

// Each file is opened when first used, so that a command that keeps only samples makes no audit trail
// beside them, and the reverse.
class SqliteStore : public Store {
 public:
  SqliteStore(const Location& where, bool read_only) : where_(where), read_only_(read_only) {}

  // Called for the opening alone, so that a file that cannot be opened is reported now and not at
  // the first record.
  void open(Part part) {
    if (part == Part::kAudit) trail();
    if (part == Part::kHistory) historian();
  }

  std::string where() const override {
    // A store without a data folder still says where it would be, for messages; opening it says why not.
    auto named = [](auto file) {
      try {
        return file().string();
      } catch (const std::runtime_error&) {
        return std::string("(no data folder)");
      }
    };
    return named([this] { return audit_file(); }) + " and " + named([this] { return history_file(); });
  }
  void sign(audit::Who who) override {
    // Kept even when the trail is open: events and configuration versions are signed from `who_`,
    // and a trail opened later gets it from there.
    who_ = who;
    if (trail_) trail_->sign(std::move(who));
  }

  std::int64_t record(audit::Entry entry) override { return trail().record(std::move(entry)); }
  void record_all(std::vector<audit::Entry>& entries) override { trail().record_all(entries); }
  void withdraw(const std::vector<std::int64_t>& changes) override { trail().withdraw(changes); }
  void settle(audit::Entry change) override { trail().settle(std::move(change)); }
  void finish_run(std::int64_t run, const std::string& outcome, int exit_status) override {
    trail().finish_run(run, outcome, exit_status);
  }
  std::vector<audit::Entry> entries(const audit::Filter& filter, const audit::Page& page) override {
    // Read from the file directly, since trail() throws in a read-only store.
    if (read_only_) return audit::read_entries(audit_file(), filter, page);
    return trail().entries(filter, page);
  }
  std::int64_t record_calibration(audit::Calibration calibration) override {
    return trail().record_calibration(std::move(calibration));
  }
  std::vector<audit::Calibration> calibrations(const audit::Filter& filter, const audit::Page& page) override {
    if (read_only_) return audit::read_calibrations(audit_file(), filter, page);
    return trail().calibrations(filter, page);
  }

  void add_samples(const std::vector<history::DeviceSamples>& batch) override {
    if (auto* kept = historian()) kept->add(batch);
  }
  std::vector<std::int64_t> devices() override {
    auto* kept = historian();
    // No historian means no history file to read, which lists as empty.
    return kept ? kept->devices() : std::vector<std::int64_t>{};
  }
  std::vector<history::KeptVariable> contents() override {
    auto* kept = historian();
    return kept ? kept->contents() : std::vector<history::KeptVariable>{};
  }
  history::SampleTable read(std::int64_t device_id, const std::vector<std::string>& variables,
                            std::optional<history::Time> since, std::optional<history::Time> until) override {
    if (auto* kept = historian()) return kept->read(device_id, variables, since, until);
    // The empty table still names the variables asked for, with one unit slot for each: two
    // variables give two names and two blank units, so callers can index both alike.
    history::SampleTable none;
    none.variables = variables;
    none.units.resize(variables.size());
    return none;
  }

  std::int64_t append(plant::Event event) override {
    // Time and host are filled in before the database work starts, so the row is written from a
    // finished event.
    const plant::Event kept = kept_event(std::move(event), who_);
    return plant_work("cannot keep an event in", [&](sqlite3* db) { return sqlite::append_event(db, kept); });
  }
  std::vector<plant::Event> events(const EventFilter& filter, const audit::Page& page) override {
    return plant_reading("cannot read the events of",
                         [&](sqlite3* db) { return sqlite::select_events(db, filter, page); });
  }
  ConfigurationVersion keep_configuration(ConfigurationVersion configuration) override {
    // Versions are numbered per device, so one without an id would belong to no sequence.
    if (!configuration.device.device_id) throw StoreError("a configuration version needs its device's id");
    ConfigurationVersion kept = kept_configuration(std::move(configuration), who_);
    // The number is known only once the row is in; it is set on the completed copy, so the caller
    // gets the time and signature as stored.
    kept.version = plant_work("cannot keep a configuration version in",
                              [&](sqlite3* db) { return sqlite::keep_configuration(db, kept); });
    return kept;
  }
  std::vector<ConfigurationVersion> configurations(std::int64_t device_id) override {
    return plant_reading("cannot read the configuration versions of",
                         [&](sqlite3* db) { return sqlite::select_configurations(db, device_id, std::nullopt); });
  }
  std::optional<ConfigurationVersion> configuration(std::int64_t device_id, int version) override {
    auto found = plant_reading("cannot read the configuration versions of",
                               [&](sqlite3* db) { return sqlite::select_configurations(db, device_id, version); });
    // Both a missing file and an unknown version arrive here as an empty list.
    if (found.empty()) return std::nullopt;
    return found.front();
  }

 private:
  // An empty path in the location stands for the default file.
  std::filesystem::path audit_file() const {
    return where_.audit_file.empty() ? audit::default_file() : std::filesystem::path(where_.audit_file);
  }
  std::filesystem::path history_file() const {
    return where_.history_file.empty() ? history::default_file() : std::filesystem::path(where_.history_file);
  }

  // The single way to the writable trail; it opens the file on first use and returns the same
  // object afterwards.
  audit::AuditTrail& trail() {
    if (read_only_) throw audit::AuditError("the audit trail " + audit_file().string() + " is opened only to read");
    if (!trail_) {
      trail_ = std::make_unique<audit::AuditTrail>(audit_file());
      // Passes on a signature given before the trail was opened, which would otherwise be lost.
      trail_->sign(who_);
    }
    return *trail_;
  }

  // Nothing when reading a history never kept: it is not made; one kept is read without being written.
  history::Historian* historian() {
    if (!historian_) {
      const auto file = history_file();
      std::error_code missing;
      if (read_only_) {
        // The absence is not remembered, so a later call looks again and finds a history begun
        // meanwhile. With the error code, a path that cannot be examined counts as absent instead
        // of throwing.
        if (!std::filesystem::exists(file, missing)) return nullptr;
        historian_ = std::make_unique<history::Historian>(file, history::Historian::ToRead{});
      } else {
        historian_ = std::make_unique<history::Historian>(file);
      }
    }
    return historian_.get();
  }

  // Runs `work` on the trail's connection and puts the action and the file before SQLite's words,
  // as in "cannot keep an event in the store FILE: REASON". The decltype only names the result
  // type; `work` is not called with null.
  template <typename Work>
  auto plant_work(const char* what, Work work) -> decltype(work(nullptr)) {
    audit::AuditTrail& kept = trail();
    try {
      return work(kept.database());
    } catch (const StoreError& error) {
      throw StoreError(std::string(what) + " the store " + kept.file().string() + ": " + error.what());
    }
  }

  // Through the writer's connection when there is one; else the file read without being written, and
  // nothing when there is no file.
  template <typename Work>
  auto plant_reading(const char* what, Work work) -> decltype(work(nullptr)) {
    // A writable store reads through the connection it writes with, opening the trail if need be.
    if (!read_only_) return plant_work(what, work);
    const auto file = audit_file();
    std::error_code missing;
    // The empty braces build the work's own result type, here an empty vector.
    if (!std::filesystem::exists(file, missing)) return {};
    std::string why;
    sqlite3* db = audit::open_for_reading(file, why);
    if (!db) throw StoreError(std::string(what) + " the store " + file.string() + ": " + why);
    try {
      auto found = work(db);
      // Closed only after `work` has returned, because sqlite3_close refuses while a statement is
      // unfinalized. The rows found are already copied out into the vector.
      sqlite3_close(db);
      return found;
    } catch (const StoreError& error) {
      // This connection belongs to the one call, so the failing path closes it too before
      // rethrowing.
      sqlite3_close(db);
      throw StoreError(std::string(what) + " the store " + file.string() + ": " + error.what());
    }
  }

  Location where_;
  bool read_only_;
  audit::Who who_;
  // Both stay null until first needed; `trail_` stays null for good in a read-only store.
  std::unique_ptr<audit::AuditTrail> trail_;
  std::unique_ptr<history::Historian> historian_;
};

}  // namespace

// An empty `now` opens nothing, and errors then surface at first use. Asking for the audit part of
// a read-only store throws, as trail() does.
std::unique_ptr<Store> sqlite_store(const Location& where, bool read_only, std::initializer_list<Part> now) {
  auto store = std::make_unique<SqliteStore>(where, read_only);
  for (Part part : now) store->open(part);
  return store;
}

}  // namespace qirhost::store
