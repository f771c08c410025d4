// The audit trail's records as rows, the same in every backend's tables: the columns in order, a row read
// into a record, and a record bound to an INSERT's parameters. `Row` answers text(i), number<T>(i) (nothing
// for NULL); `Binder` takes bind(i, text) and bind(i, optional number), from 1.
#pragma once

#include <initializer_list>
#include <string>

#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/audit/calibration_json.h"

namespace qirhost::audit {

inline constexpr std::initializer_list<const char*> kEntryColumns = {
    "id",          "kind",   "time",  "source",  "manufacturer_id", "device_type", "device_id", "tag",
    "variable",    "before", "after", "command", "response_code",   "outcome",     "method",    "ended",
    "exit_status", "run",    "sent",  "account", "host_name",       "named_user",  "reason"};
inline constexpr std::initializer_list<const char*> kCalibrationColumns = {
    "id",        "run", "time",   "method",  "outcome",   "manufacturer_id", "device_type",
    "device_id", "tag", "points", "account", "host_name", "named_user",      "reason"};

// The columns an INSERT of an entry names, in the order bind_entry binds them.
inline constexpr const char* kEntryInsertColumns =
    "kind, time, source, manufacturer_id, device_type, device_id, tag, variable, before, after, command, "
    "response_code, outcome, method, ended, exit_status, run, sent, account, host_name, named_user, reason";
inline constexpr int kEntryInsertCount = 22;
inline constexpr const char* kCalibrationInsertColumns =
    "run, time, method, outcome, manufacturer_id, device_type, device_id, tag, points, account, host_name, "
    "named_user, reason";
inline constexpr int kCalibrationInsertCount = 13;

// INSERT INTO `table` (`columns`) VALUES with `count` parameters: SQLite's ?, or PostgreSQL's $1, $2...
inline std::string insertion(const char* table, const char* columns, int count, bool numbered) {
  std::string sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (";
  for (int i = 1; i <= count; ++i) sql += (i > 1 ? ", " : "") + (numbered ? "$" + std::to_string(i) : "?");
  return sql + ")";
}

inline const char* kind_name(Kind kind) { return kind == Kind::kRun ? "run" : "change"; }

template <typename Row>
Entry entry_of(Row& row) {
  Entry e;
  e.id = row.template number<std::int64_t>(0).value_or(0);
  e.kind = row.text(1) == "run" ? Kind::kRun : Kind::kChange;
  e.time = row.text(2);
  e.source = row.text(3);
  e.device = {row.template number<std::int64_t>(4), row.template number<std::int64_t>(5),
              row.template number<std::int64_t>(6), row.text(7)};
  e.variable = row.text(8);
  e.before = row.text(9);
  e.after = row.text(10);
  e.command = row.template number<int>(11);
  e.response_code = row.template number<int>(12);
  e.outcome = row.text(13);
  e.method = row.text(14);
  e.ended = row.text(15);
  e.exit_status = row.template number<int>(16);
  e.run = row.template number<std::int64_t>(17);
  e.sent = row.text(18);
  e.who = {row.text(19), row.text(20), row.text(21)};
  e.reason = row.text(22);
  return e;
}

template <typename Row>
Calibration calibration_of(Row& row) {
  Calibration c;
  c.id = row.template number<std::int64_t>(0).value_or(0);
  c.run = row.template number<std::int64_t>(1).value_or(0);
  c.time = row.text(2);
  c.method = row.text(3);
  c.outcome = row.text(4);
  c.device = {row.template number<std::int64_t>(5), row.template number<std::int64_t>(6),
              row.template number<std::int64_t>(7), row.text(8)};
  c.points = points_of(row.text(9));
  c.who = {row.text(10), row.text(11), row.text(12)};
  c.reason = row.text(13);
  return c;
}

template <typename Binder>
void bind_entry(Binder& insert, const Entry& entry) {
  insert.bind(1, std::string(kind_name(entry.kind)));
  insert.bind(2, entry.time);
  insert.bind(3, entry.source);
  insert.bind(4, entry.device.manufacturer_id);
  insert.bind(5, entry.device.device_type);
  insert.bind(6, entry.device.device_id);
  insert.bind(7, entry.device.tag);
  insert.bind(8, entry.variable);
  insert.bind(9, entry.before);
  insert.bind(10, entry.after);
  insert.bind(11, entry.command);
  insert.bind(12, entry.response_code);
  insert.bind(13, entry.outcome);
  insert.bind(14, entry.method);
  insert.bind(15, entry.ended);
  insert.bind(16, entry.exit_status);
  insert.bind(17, entry.run);
  insert.bind(18, entry.sent);
  insert.bind(19, entry.who.account);
  insert.bind(20, entry.who.host);
  insert.bind(21, entry.who.user);
  insert.bind(22, entry.reason);
}

template <typename Binder>
void bind_calibration(Binder& insert, const Calibration& calibration) {
  insert.bind(1, std::optional<std::int64_t>(calibration.run));
  insert.bind(2, calibration.time);
  insert.bind(3, calibration.method);
  insert.bind(4, calibration.outcome);
  insert.bind(5, calibration.device.manufacturer_id);
  insert.bind(6, calibration.device.device_type);
  insert.bind(7, calibration.device.device_id);
  insert.bind(8, calibration.device.tag);
  insert.bind(9, points_json(calibration.points).dump());
  insert.bind(10, calibration.who.account);
  insert.bind(11, calibration.who.host);
  insert.bind(12, calibration.who.user);
  insert.bind(13, calibration.reason);
}

// What the trail keeps of an entry about to be recorded: stamped now unless it has a time, signed by
// `who` unless it names someone, a lock code's values replaced.
Entry kept_entry(Entry entry, const Who& who);
// The same of a change settled: a lock code's values replaced.
void hide_secret(Entry& entry);
// The same of a calibration: stamped and signed.
Calibration kept_calibration(Calibration calibration, const Who& who);

}  // namespace qirhost::audit
