/*
 * Keeps the audit trail, calibrations, samples, plant events and configuration versions in one
 * PostgreSQL database, over a single connection. Opening it first brings the schema up to date,
 * and the other methods rely on those tables. A write fills a Params in the order its SQL numbers
 * them and takes the new id from RETURNING; a read turns the rows back into records. Small
 * wrappers at the end of the class turn a StoreError into the error type of the part concerned,
 * with the masked URL in its message. Statements that belong together run inside in_transaction,
 * which keeps all of them or none.
 */
#include "tools/qirhost/engine/store/postgresql/postgresql_store.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "tools/qirhost/engine/audit/audit_rows.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/history/sample_table.h"
#include "tools/qirhost/engine/store/plant_rows.h"
#include "tools/qirhost/engine/store/postgresql/postgresql_connection.h"
#include "tools/qirhost/engine/store/postgresql/postgresql_schema.h"

namespace qirhost::store {
namespace {

using postgresql::Connection;
using postgresql::Params;
using postgresql::Result;

// Samples per INSERT: a batch is one statement of a few arrays, so the size bounds memory, not the
// statement's parameters.
constexpr std::size_t kSamplesPerStatement = 5000;

// `text` as an element of a PostgreSQL array literal.
void append_array_text(std::string& array, const std::string& text) {
  // The caller starts the array as "{", so a size above 1 means an element is already there and a
  // comma is due.
  array += array.size() > 1 ? ",\"" : "\"";
  for (char c : text) {
    // Inside the quotes only a quote and a backslash need escaping: a"b is written "a\"b". Commas,
    // braces and the word NULL are plain text there.
    if (c == '"' || c == '\\') array += '\\';
    array += c;
  }
  array += '"';
}

// Builds the paged listing shared by entries and calibrations; paged() binds its four parameters.
// A NULL in the first three drops that condition, and a NULL limit lists everything.
std::string selection(const std::initializer_list<const char*>& columns, const char* table) {
  std::string sql = "SELECT ";
  // "SELECT " is 7 characters long, so the first column gets no comma and each later one does.
  for (const char* column : columns) sql += (sql.size() > 7 ? ", " : "") + std::string(column);
  return sql + " FROM " + table +
         " WHERE ($1::bigint IS NULL OR device_id = $1) AND ($2::text IS NULL OR time >= $2) AND "
         "($3::bigint IS NULL OR id < $3) ORDER BY id DESC LIMIT $4::bigint";
}

// The statements select newest first so that the limit keeps the latest records. Walking the rows
// backwards returns them oldest first: ids 9, 8, 7 come back as 7, 8, 9.
template <typename Record, typename Read>
std::vector<Record> listed(const Result& result, Read read) {
  std::vector<Record> found;
  for (int i = result.rows() - 1; i >= 0; --i) {
    auto row = result.row(i);
    found.push_back(read(row));
  }
  return found;
}

// The Store over PostgreSQL, built through postgresql_store() below.
class PostgresqlStore : public Store {
 public:
  // The connection opens in the initializer, outside the try: its own error already names the
  // store, and only the schema's errors still need that added.
  explicit PostgresqlStore(const std::string& url) : db_(url) {
    try {
      postgresql::bring_schema_up_to_date(db_);
    } catch (const StoreError& error) {
      throw StoreError("cannot open the store " + db_.where() + ": " + error.what());
    }
  }

  std::string where() const override { return db_.where(); }
  void sign(audit::Who who) override { who_ = std::move(who); }

  // Goes through record_all with a batch of one, which writes the new id back into the vector.
  std::int64_t record(audit::Entry entry) override {
    std::vector<audit::Entry> one{std::move(entry)};
    record_all(one);
    return one.front().id;
  }

  // Writes the batch in one transaction, so a failure on the third entry also undoes the first
  // two. The caller's entries are changed only after the commit: when this throws, they still have
  // the ids they came with.
  void record_all(std::vector<audit::Entry>& entries) override {
    static const std::string sql =
        audit::insertion("entries", audit::kEntryInsertColumns, audit::kEntryInsertCount, true) + " RETURNING id";
    std::vector<std::int64_t> ids;
    audit_write([&] {
      db_.in_transaction([&] {
        for (const auto& given : entries) {
          Params insert;
          audit::bind_entry(insert, audit::kept_entry(given, who_));
          ids.push_back(db_.run(sql, insert).row(0).number<std::int64_t>(0).value_or(0));
        }
      });
    });
    // The ids were collected in the order of the entries, so the same index joins them. The signer
    // is filled in here because kept_entry worked on a separate value for the row.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i].id = ids[i];
      if (entries[i].who.account.empty()) entries[i].who = who_;
    }
  }

  void withdraw(const std::vector<std::int64_t>& changes) override {
    // An empty list is done without a statement.
    if (changes.empty()) return;
    std::string ids = "{";
    // Ids 4 and 7 become the array literal {4,7}, bound as one parameter however many there are.
    // The condition on kind keeps runs and other entries from being deleted through a wrong id.
    for (auto id : changes) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
    Params remove;
    remove.bind(1, ids + "}");
    audit_write([&] { db_.run("DELETE FROM entries WHERE id = ANY($1::bigint[]) AND kind = 'change'", remove); },
                "cannot withdraw a record from the audit trail ");
  }

  // Completes a change recorded earlier, found by the id that record_all gave it. Only these four
  // columns are written; an id that matches no change updates nothing and raises no error.
  void settle(audit::Entry change) override {
    // This must come before the binds, which copy the values into the parameters: a later call
    // would no longer affect what is stored.
    audit::hide_secret(change);
    Params update;
    update.bind(1, change.sent);
    update.bind(2, change.after);
    update.bind(3, change.response_code);
    update.bind(4, change.outcome);
    update.bind(5, std::optional<std::int64_t>(change.id));
    audit_write([&] {
      db_.run(
          "UPDATE entries SET sent = $1, after = $2, response_code = $3, outcome = $4 "
          "WHERE id = $5 AND kind = 'change'",
          update);
    });
  }

  // Closes a run's entry with the present time, its outcome and its status. The condition on kind
  // leaves an entry of another kind untouched even if its id is given.
  void finish_run(std::int64_t run, const std::string& outcome, int exit_status) override {
    Params update;
    update.bind(1, audit::utc_now());
    update.bind(2, outcome);
    update.bind(3, std::optional<int>(exit_status));
    update.bind(4, std::optional<std::int64_t>(run));
    audit_write([&] {
      db_.run("UPDATE entries SET ended = $1, outcome = $2, exit_status = $3 WHERE id = $4 AND kind = 'run'", update);
    });
  }

  // Lists audit entries oldest first within the page. The SQL text is built once, since the
  // columns do not change, and only the parameters differ between calls.
  std::vector<audit::Entry> entries(const audit::Filter& filter, const audit::Page& page) override {
    static const std::string sql = selection(audit::kEntryColumns, "entries");
    return audit_read([&] {
      return listed<audit::Entry>(db_.run(sql, paged(filter, page)),
                                  [](postgresql::Row& row) { return audit::entry_of(row); });
    });
  }

  // A single INSERT is atomic by itself, so no transaction is opened here.
  std::int64_t record_calibration(audit::Calibration calibration) override {
    static const std::string sql =
        audit::insertion("calibrations", audit::kCalibrationInsertColumns, audit::kCalibrationInsertCount, true) +
        " RETURNING id";
    Params insert;
    audit::bind_calibration(insert, audit::kept_calibration(std::move(calibration), who_));
    std::int64_t id = 0;
    audit_write([&] { id = db_.run(sql, insert).row(0).number<std::int64_t>(0).value_or(0); });
    return id;
  }

  std::vector<audit::Calibration> calibrations(const audit::Filter& filter, const audit::Page& page) override {
    static const std::string sql = selection(audit::kCalibrationColumns, "calibrations");
    return audit_read([&] {
      return listed<audit::Calibration>(db_.run(sql, paged(filter, page)),
                                        [](postgresql::Row& row) { return audit::calibration_of(row); });
    });
  }

  void add_samples(const std::vector<history::DeviceSamples>& batch) override {
    // One row per device, variable and time, the last reading winning as a later one replaces a kept one:
    // a statement may not change one row twice.
    std::map<std::tuple<std::int64_t, std::string, std::int64_t>, const history::Reading*> rows;
    // The map holds pointers into `batch`, which outlives it, so no reading is copied. If device 7
    // gives the same variable twice within one millisecond, the second pointer replaces the first
    // and one row is sent.
    for (const auto& [device_id, samples] : batch)
      for (const auto& sample : samples)
        for (const auto& reading : sample.readings)
          rows[{device_id, reading.variable, history::millis(sample.time)}] = &reading;
    try {
      // All statements of a batch share one transaction: 12000 rows go out as 5000, 5000 and 2000,
      // and a failure in the last keeps none of them. An empty batch sends no INSERT.
      db_.in_transaction([&] {
        auto next = rows.begin();
        while (next != rows.end()) {
          // Five arrays grow side by side, one element each per row. They must stay equally long,
          // because unnest pairs them by position and would fill a shorter one with NULLs.
          std::string devices = "{", variables = "{", times = "{", values = "{", units = "{";
          for (std::size_t n = 0; n < kSamplesPerStatement && next != rows.end(); ++n, ++next) {
            const auto& [key, reading] = *next;
            devices += (devices.size() > 1 ? "," : "") + std::to_string(std::get<0>(key));
            append_array_text(variables, std::get<1>(key));
            times += (times.size() > 1 ? "," : "") + std::to_string(std::get<2>(key));
            // A Params serves here only to turn the number into text: its std::to_chars gives the
            // shortest form that reads back as the same double, where std::to_string would cut it
            // to six decimals.
            Params number;
            number.bind(1, reading->value);
            values += (values.size() > 1 ? "," : "") + *number.values()[0];
            append_array_text(units, reading->unit);
          }
          Params insert;
          insert.bind(1, devices + "}");
          insert.bind(2, variables + "}");
          insert.bind(3, times + "}");
          insert.bind(4, values + "}");
          insert.bind(5, units + "}");
          // A reading sent again for a time already kept overwrites the value and unit, so
          // repeating a batch adds no rows.
          db_.run(
              "INSERT INTO samples (device_id, variable, time, value, unit) "
              "SELECT d, v, t, x, u FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::float8[], "
              "$5::text[]) AS s(d, v, t, x, u) ON CONFLICT (device_id, variable, time) DO UPDATE SET value = EXCLUDED.value, "
              "unit = EXCLUDED.unit",
              insert);
        }
      });
    } catch (const StoreError& error) {
      throw history::HistoryError("cannot keep samples in the history " + db_.where() + ": " + error.what());
    }
  }

  std::vector<std::int64_t> devices() override {
    // One index look-up per device, however many samples each has.
    const Result result = history_read([&] {
      // The recursion starts at the smallest id and each step finds the next larger one. With
      // devices 3 and 8 it yields 3, 8 and a NULL that ends it; the outer WHERE drops that NULL,
      // so an empty table gives an empty list.
      return db_.run(
          "WITH RECURSIVE d(id) AS (SELECT MIN(device_id) FROM samples UNION ALL SELECT (SELECT MIN(device_id) "
          "FROM samples WHERE device_id > d.id) FROM d WHERE d.id IS NOT NULL) SELECT id FROM d WHERE id IS NOT NULL");
    });
    std::vector<std::int64_t> found;
    for (int i = 0; i < result.rows(); ++i) found.push_back(result.row(i).number<std::int64_t>(0).value_or(0));
    return found;
  }

  std::vector<history::KeptVariable> contents() override {
    const Result result = history_read([&] {
      return db_.run(
          "SELECT device_id, variable, COUNT(*), MIN(time), MAX(time) FROM samples GROUP BY device_id, variable "
          "ORDER BY device_id, variable");
    });
    std::vector<history::KeptVariable> kept;
    for (int i = 0; i < result.rows(); ++i) {
      const auto row = result.row(i);
      // Times are kept as integer milliseconds and become history times again here; the fields
      // follow the order of the SELECT.
      kept.push_back({*row.number<std::int64_t>(0), row.text(1), *row.number<std::int64_t>(2),
                      history::from_millis(*row.number<std::int64_t>(3)),
                      history::from_millis(*row.number<std::int64_t>(4))});
    }
    return kept;
  }

  // Runs one query per variable and hands each result to the table maker as a column, in time
  // order. The range includes `since` and excludes `until`, so adjoining ranges share no sample.
  history::SampleTable read(std::int64_t device_id, const std::vector<std::string>& variables,
                            std::optional<history::Time> since, std::optional<history::Time> until) override {
    history::SampleTableMaker table(variables);
    for (std::size_t column = 0; column < variables.size(); ++column) {
      Params select;
      select.bind(1, std::optional<std::int64_t>(device_id));
      select.bind(2, variables[column]);
      // A missing bound becomes the smallest or largest 64-bit number, so the statement needs no
      // variant without a bound.
      select.bind(
          3, std::optional<std::int64_t>(since ? history::millis(*since) : std::numeric_limits<std::int64_t>::min()));
      select.bind(
          4, std::optional<std::int64_t>(until ? history::millis(*until) : std::numeric_limits<std::int64_t>::max()));
      const Result result = history_read([&] {
        return db_.run(
            "SELECT time, value, unit FROM samples WHERE device_id = $1 AND variable = $2 AND time >= $3 AND "
            "time < $4 ORDER BY time",
            select);
      });
      // Called for each variable before its rows are added, also when the query found none.
      table.next_column();
      for (int i = 0; i < result.rows(); ++i) {
        const auto row = result.row(i);
        table.add(column, *row.number<std::int64_t>(0), row.real(1), row.text(2));
      }
    }
    return std::move(table).table();
  }

  std::int64_t append(plant::Event event) override {
    static const std::string sql =
        audit::insertion("events", kEventInsertColumns, kEventInsertCount, true) + " RETURNING id";
    Params insert;
    // kept_event fills in the time and host before the binding, so the row holds the completed
    // event.
    bind_event(insert, kept_event(std::move(event), who_));
    return plant_work("cannot keep an event in",
                      [&] { return db_.run(sql, insert).row(0).number<std::int64_t>(0).value_or(0); });
  }

  std::vector<plant::Event> events(const EventFilter& filter, const audit::Page& page) override {
    static const std::string sql = event_selection(true);
    Params select;
    // PostgreSQL takes LIMIT NULL as no limit. Parameter 7 is bound in any case, which makes the
    // list seven long; the filters not set stay NULL in it.
    bind_event_filter(select, filter, page, std::nullopt);
    return plant_work("cannot read the events of", [&] {
      return listed<plant::Event>(db_.run(sql, select), [](postgresql::Row& row) { return event_of(row); });
    });
  }

  // Stores the configuration as the device's next version and returns it as kept, with its number,
  // time and author. The device id is required because versions are counted per device.
  ConfigurationVersion keep_configuration(ConfigurationVersion configuration) override {
    if (!configuration.device.device_id) throw StoreError("a configuration version needs its device's id");
    ConfigurationVersion kept = kept_configuration(std::move(configuration), who_);
    static const std::string sql = configuration_insertion(true);
    Params insert;
    bind_configuration(insert, kept);
    Params device;
    device.bind(1, kept.device.device_id);
    plant_work("cannot keep a configuration version in", [&] {
      db_.in_transaction([&] {
        // Processes numbering the same device's next version take turns; other devices' do not wait.
        db_.run("SELECT pg_advisory_xact_lock(7131, hashint8($1::bigint))", device);
        // The INSERT works out the number itself: a device holding versions 1 to 4 gets 5. It has
        // to be a separate statement after the lock: at PostgreSQL's default isolation level each
        // statement sees what was committed before it began, so it counts the version of whoever
        // held the lock before. The lock ends with the transaction.
        kept.version = db_.run(sql, insert).row(0).number<int>(0).value_or(0);
      });
    });
    return kept;
  }

  std::vector<ConfigurationVersion> configurations(std::int64_t device_id) override {
    return configurations_of(device_id, std::nullopt);
  }

  std::optional<ConfigurationVersion> configuration(std::int64_t device_id, int version) override {
    // Asking for one version also loads its data set, which the list from configurations() leaves
    // out.
    auto found = configurations_of(device_id, version);
    if (found.empty()) return std::nullopt;
    return found.front();
  }

 private:
  // Binds the four parameters of selection() in its order. The fourth is touched even without a
  // limit, so the list is always four long and an unset `since` goes out as NULL.
  static Params paged(const audit::Filter& filter, const audit::Page& page) {
    Params select;
    select.bind(1, filter.device_id);
    if (filter.since) select.bind(2, *filter.since);
    select.bind(3, page.before);
    select.bind(4, page.latest ? std::optional<std::int64_t>(static_cast<std::int64_t>(*page.latest)) : std::nullopt);
    return select;
  }

  std::vector<ConfigurationVersion> configurations_of(std::int64_t device_id, std::optional<int> version) {
    Params select;
    select.bind(1, std::optional<std::int64_t>(device_id));
    // Bound only when the statement has a $2: PostgreSQL refuses a statement given more parameters
    // than it uses.
    if (version) select.bind(2, version);
    return plant_work("cannot read the configuration versions of", [&] {
      const Result result = db_.run(configuration_selection(true, version.has_value()), select);
      std::vector<ConfigurationVersion> found;
      // These rows already come oldest first, so they are read forwards, unlike in listed().
      for (int i = 0; i < result.rows(); ++i) {
        auto row = result.row(i);
        // The flag must agree with the one given to configuration_selection, or the data set would
        // be read from a column the result does not have.
        found.push_back(configuration_of(row, version.has_value()));
      }
      return found;
    });
  }

  // Runs `work` and rethrows a StoreError as an AuditError; other exceptions pass unchanged.
  // `what` must end in a space, since the store's name follows it directly.
  template <typename Work>
  void audit_write(Work work, const char* what = "cannot keep a record in the audit trail ") {
    try {
      work();
    } catch (const StoreError& error) {
      throw audit::AuditError(what + db_.where() + ": " + error.what());
    }
  }
  template <typename Work>
  auto audit_read(Work work) -> decltype(work()) {
    try {
      return work();
    } catch (const StoreError& error) {
      throw audit::AuditError("cannot read the audit trail " + db_.where() + ": " + error.what());
    }
  }
  // Does for the history's reads what audit_read does for the audit trail, passing on whatever
  // `work` returns.
  template <typename Work>
  auto history_read(Work work) -> decltype(work()) {
    try {
      return work();
    } catch (const StoreError& error) {
      throw history::HistoryError("cannot read the history " + db_.where() + ": " + error.what());
    }
  }
  // Keeps the type StoreError but says what was being done. `what` ends in a preposition without a
  // space: "cannot keep an event in" continues with " the store " and its name. `work` may return
  // nothing, as in keep_configuration.
  template <typename Work>
  auto plant_work(const char* what, Work work) -> decltype(work()) {
    try {
      return work();
    } catch (const StoreError& error) {
      throw StoreError(std::string(what) + " the store " + db_.where() + ": " + error.what());
    }
  }

  Connection db_;
  // Set by sign() and used for records that do not name their own origin; default-constructed
  // until then, so sign() belongs before the first write.
  audit::Who who_;
};

}  // namespace

// The only way in from outside, as the class is local to this file. It throws StoreError when the
// database cannot be reached or its schema cannot be brought up to date.
std::unique_ptr<Store> postgresql_store(const std::string& url) { return std::make_unique<PostgresqlStore>(url); }

}  // namespace qirhost::store
