#include "tools/qirhost/engine/value_writer.h"

#include <algorithm>

#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/read_plan.h"

namespace qirhost {

void note_how_writes_stop(StopSignal& stop) {
  stop.set_notes("stopping: the exchange on the line finishes, then what was written is read back",
                 "ended at once: some values may have been written without being read back");
}

const char* outcome_word(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::kConfirmed: return "confirmed";
    case WriteOutcome::kSetToNearest: return "set to nearest";
    case WriteOutcome::kUnconfirmed: return "unconfirmed";
    case WriteOutcome::kRefused: return "refused";
    case WriteOutcome::kUnknown: return "unknown";
    case WriteOutcome::kNotReadBack: return "not read back";
    case WriteOutcome::kNotSent: return "not sent";
  }
  return "unknown";
}

namespace {

// HART's warning that the device took a value of its own near the one asked.
constexpr int kSetToNearest = 8;
constexpr const char* kNotReadable = "no command reads it";
constexpr const char* kSilent = "the device stopped answering";
}  // namespace

std::vector<WriteGroup> group_by_route(const std::vector<Assignment>& assignments) {
  std::vector<WriteGroup> groups;
  for (const auto& a : assignments) {
    auto same = std::find_if(groups.begin(), groups.end(), [&](const WriteGroup& g) {
      return g.route.command == a.route.command && host::equal_values(g.route.index, a.route.index) &&
             g.route.index_variable == a.route.index_variable;
    });
    if (same == groups.end()) same = groups.insert(groups.end(), WriteGroup{a.route, {}});
    same->values[a.name] = a.value;
  }
  return groups;
}

bool confirmed(const hart::VariableDef& def, const host::Variant& asked, const host::Variant& held) {
  if (host::is_empty(held)) return false;
  if (def.type.kind == hart::TypeKind::Float && host::is_number(asked) && host::is_number(held))
    return static_cast<float>(host::to_double(asked)) == static_cast<float>(host::to_double(held));
  const auto* asked_text = std::get_if<host::WText>(&asked);
  const auto* held_text = std::get_if<host::WText>(&held);
  if (asked_text && held_text) {
    auto trimmed = [](host::WText t) {
      while (!t.empty() && t.back() == L' ') t.pop_back();
      return t;
    };
    return trimmed(*asked_text) == trimmed(*held_text);
  }
  return host::equal_values(asked, held);
}

ValueWriter::ValueWriter(DeviceSession& device, VariableAccess& access, ValueDisplay& display, store::Store* trail,
                         Options options)
    : device_(device), access_(access), display_(display), options_(std::move(options)), trail_(trail) {}

void ValueWriter::note_before(const std::vector<Assignment>& assignments) {
  if (!trail_ && !options_.before_and_after) return;
  std::string ignored;
  if (trail_ && !device_.values().contains(L"tag")) reread(L"tag", ignored);
  for (const auto& a : assignments) {
    if (!device_.values().contains(a.name) && !reread(a.name, ignored)) continue;
    read_unit(a.name);
    const host::Variant held = device_.values().get(a.name);
    if (trail_) before_[a.name] = display_.text(a.name, held);
    if (options_.before_and_after)
      shown_before_[a.name] = (options_.shown ? *options_.shown : display_).text(a.name, held);
  }
  if (trail_) device_identity_ = audit_device(device_.values());
}

void ValueWriter::write(const WriteGroup& asked) {
  const WriteGroup group = without_units_not_taken(asked);
  if (group.values.empty()) return;
  for (const auto& entry : group.values) attempted_.insert(entry.first);
  const std::string command = "command " + std::to_string(group.route.command);
  try {
    about_to_send(group);
  } catch (const audit::AuditError& error) {
    for (const auto& entry : group.values) {
      notices().notice(qirhart::utf8(entry.first) + " not written: " + error.what());
      settle(entry.first, WriteOutcome::kNotSent, "", error.what());
    }
    return;
  }
  hart::Exchange exchange;
  try {
    exchange = access_.write(group.route, group.values);
  } catch (const WriteNotSent& not_sent) {
    silent_ = silent_ || not_sent.device_silent();
    return never_sent(group, not_sent.what());
  } catch (const DeviceRefusal& refusal) {
    // The link failed before the device could hear the request.
    if (refusal.sent().empty()) return never_sent(group, refusal.what());
    note_sent(group, refusal.sent());
    if (refusal.kind() != DeviceRefusal::Kind::kNoAnswer)
      for (const auto& entry : group.values) sent_[entry.first].response_code = refusal.code();
    if (refusal.kind() == DeviceRefusal::Kind::kRefused) {
      for (const auto& [name, value] : group.values) {
        notices().notice("not written: " + named(name, value) + " refused: " + refusal.what());
        results_[name].response_code = refusal.code();
        settle(name, WriteOutcome::kRefused, "", refusal.what());
        keep(name, "", "refused");
      }
    } else {
      unknown_outcome(group, refusal.kind() == DeviceRefusal::Kind::kNoAnswer ? "no answer to " + command
                                                                              : std::string(refusal.what()));
    }
    return;
  } catch (...) {
    // The request could not be built: nothing went on the line, and the record must not say it did.
    std::vector<std::int64_t> ids;
    for (const auto& entry : group.values) ids.push_back(sent_[entry.first].id);
    if (trail_) trail_->withdraw(ids);
    throw;
  }
  note_sent(group, exchange.outcome.sent);
  for (const auto& item : exchange.decoded.items)
    if (!item.info && group.values.count(item.variable)) echoed_[item.variable] = text(item.variable, item.value);
  const int code = exchange.outcome.response_code;
  if (code != 0) {
    std::string text = access_.response_text(group.route.command, code);
    notices().notice(command + " answered " + std::to_string(code) + (text.empty() ? "" : " \"" + text + "\""));
  }
  for (const auto& [name, value] : group.values) {
    sent_[name].response_code = code;
    results_[name].response_code = code;
    if (code == kSetToNearest) set_to_nearest_.insert(name);
    // What the reply echoed (or, without an echo, what was sent) is what the device now holds.
    auto def = device_.definitions().variable(name, device_.values());
    if (def && confirmed(*def, value, device_.values().get(name))) taken_.insert(name);
  }
}

// The group's records, kept before it went out, are taken back: the device never heard of these values.
void ValueWriter::never_sent(const WriteGroup& group, const std::string& why) {
  std::vector<std::int64_t> ids;
  for (const auto& entry : group.values) {
    if (trail_) ids.push_back(sent_[entry.first].id);
    sent_.erase(entry.first);
    notices().notice(qirhart::utf8(entry.first) + " not written: " + why);
    settle(entry.first, WriteOutcome::kNotSent, "", why);
  }
  if (!trail_) return;
  try {
    trail_->withdraw(ids);
  } catch (const audit::AuditError& error) {
    const std::string message = std::string(error.what()) + ": records " + std::to_string(ids.front()) +
                                (ids.size() > 1 ? " to " + std::to_string(ids.back()) : "") +
                                " say values were sent that never went on the line";
    notices().notice(message);
    lost_.push_back(message);
    status_ = kExitFailure;
  }
}

// What the request carried, as the frame gave it to the device.
void ValueWriter::note_sent(const WriteGroup& group, const std::vector<hart::SentValue>& sent) {
  if (!trail_) return;
  for (const auto& [name, text] : sent_texts(sent, device_.definitions(), device_.values()))
    if (group.values.count(name)) sent_[name].sent = text;
}

// A value is given in the unit its unit variable holds: where this write sent that unit and the device did
// not take it, the value would land in the old unit as another quantity, so it is not sent at all.
WriteGroup ValueWriter::without_units_not_taken(const WriteGroup& group) {
  WriteGroup kept{group.route, {}};
  for (const auto& [name, value] : group.values) {
    const auto unit = display_.unit_variable(name);
    if (unit && attempted_.count(*unit) && !taken_.count(*unit)) {
      const std::string detail = "its unit " + qirhart::utf8(*unit) + " was not written";
      notices().notice(qirhart::utf8(name) + " not written: " + detail);
      settle(name, WriteOutcome::kNotSent, "", detail);
      continue;
    }
    kept.values[name] = value;
  }
  return kept;
}

void ValueWriter::write_all(const std::vector<Assignment>& assignments, const std::function<bool()>& stop_requested) {
  note_before(assignments);
  std::set<std::wstring> sent;
  for (const auto& group : in_write_order(group_by_route(assignments), display_)) {
    if (stop_requested && stop_requested()) break;
    write(group);
    for (const auto& entry : group.values) sent.insert(entry.first);
  }
  for (const auto& assignment : assignments) {
    if (sent.count(assignment.name)) {
      read_back(assignment);
      continue;
    }
    const char* why = "interrupted before it was sent";
    notices().notice(qirhart::utf8(assignment.name) + " not written: " + why);
    settle(assignment.name, WriteOutcome::kNotSent, "", why);
  }
}

void ValueWriter::read_back(const Assignment& assignment) {
  const std::wstring& name = assignment.name;
  if (results_.count(name) && results_.at(name).outcome != WriteOutcome::kNotReadBack) return;  // settled
  std::string why;
  // A variable no command reads is as the write's reply echoed it.
  if (!reread(name, why) && why != kNotReadable) {
    notices().notice(qirhart::utf8(name) + " not read back: " + why);
    settle(name, WriteOutcome::kNotReadBack, "", why);
    return keep(name, "", "unconfirmed");
  }
  read_unit(name);
  if (options_.notices) {
    Shown shown = (options_.shown ? *options_.shown : display_).show(name);
    const auto before = shown_before_.find(name);
    options_.notices->result_line(before == shown_before_.end() ? ValueDisplay::line(shown)
                                                                : ValueDisplay::change_line(shown, before->second));
  }
  const host::Variant held = device_.values().get(name);
  const std::string held_text = text(name, held);
  auto def = device_.definitions().variable(name, device_.values());
  const bool as_asked = def && confirmed(*def, assignment.value, held);
  if (set_to_nearest_.count(name)) {
    const std::string detail = "the device set " + qirhart::utf8(name) + " to " + held_text +
                               ", the nearest value it takes (asked " + text(name, assignment.value) + ")";
    notices().notice("warning: " + detail);
    // A warning, not a failure, for a value typed by hand; a value that has to be the one asked is
    // judged by the caller from the outcome.
    const int status = status_;
    settle(name, as_asked ? WriteOutcome::kConfirmed : WriteOutcome::kSetToNearest, held_text, detail);
    status_ = status;
    return keep(name, held_text, "set to nearest");
  }
  if (def && !as_asked) {
    const std::string detail = "asked " + text(name, assignment.value) + ", the device holds " + held_text;
    notices().notice(qirhart::utf8(name) + " unconfirmed: " + detail);
    settle(name, WriteOutcome::kUnconfirmed, held_text, detail);
    return keep(name, held_text, "unconfirmed");
  }
  settle(name, WriteOutcome::kConfirmed, held_text, "");
  keep(name, held_text, "confirmed");
}

std::string ValueWriter::named(const std::wstring& name, const host::Variant& value) {
  return qirhart::utf8(name) + " " + text(name, value);
}

std::string ValueWriter::text(const std::wstring& name, const host::Variant& value) {
  return display_.text(name, value);
}

void ValueWriter::settle(const std::wstring& name, WriteOutcome outcome, const std::string& held,
                         const std::string& detail) {
  WriteResult& result = results_[name];
  result.outcome = outcome;
  result.held = held;
  result.detail = detail;
  if (outcome != WriteOutcome::kConfirmed) status_ = kExitFailure;
}

// The group's values are in the trail before they go on the line, so that a write ended at once still
// leaves their records ("not read back"); all of them or none, so that a trail that cannot keep one stops
// the write there (AuditError) without a record claiming another value of the group was sent.
void ValueWriter::about_to_send(const WriteGroup& group) {
  for (const auto& entry : group.values) results_[entry.first] = WriteResult{};
  if (!trail_) return;
  std::vector<audit::Entry> entries;
  for (const auto& entry : group.values) {
    audit::Entry record;
    record.source = options_.source;
    record.device = device_identity_;
    record.variable = qirhart::utf8(entry.first);
    if (auto before = before_.find(entry.first); before != before_.end()) record.before = before->second;
    record.command = group.route.command;
    record.outcome = "not read back";
    record.reason = options_.reason;
    entries.push_back(std::move(record));
  }
  trail_->record_all(entries);
  for (auto& record : entries) sent_[qirhart::wide(record.variable)] = std::move(record);
}

// What became of a value sent: `after` is what a read found the device to hold afterwards, else what the
// write's reply echoed ("" when neither said).
void ValueWriter::keep(const std::wstring& name, const std::string& after, const std::string& outcome) {
  if (!trail_ || !sent_.count(name)) return;
  audit::Entry& entry = sent_[name];
  entry.after = after;
  if (after.empty())
    if (auto echoed = echoed_.find(name); echoed != echoed_.end()) entry.after = echoed->second;
  entry.outcome = outcome;
  try {
    trail_->settle(entry);
  } catch (const audit::AuditError& error) {
    const std::string message = std::string(error.what()) + ": " + entry.variable + " " + outcome + " but not recorded";
    notices().notice(message);
    results_[name].detail += (results_[name].detail.empty() ? "" : "; ") + message;
    lost_.push_back(message);
    status_ = kExitFailure;
  }
}

bool ValueWriter::reread(const std::wstring& name, std::string& why) {
  if (silent_) {
    why = kSilent;
    return false;
  }
  try {
    access_.read(name);
    return true;
  } catch (const DeviceRefusal& refusal) {
    why = refusal.what();
    silent_ = refusal.kind() == DeviceRefusal::Kind::kNoAnswer && refusal.code() < 0;
  } catch (const BadInput&) {
    why = kNotReadable;
  }
  return false;
}

void ValueWriter::refresh(const std::vector<std::wstring>& names) {
  if (names.empty()) return;
  ReadPlan plan = plan_reads(device_.definitions(), device_.values(), names);
  for (const auto& read : plan.reads) {
    if (silent_) break;
    try {
      access_.send(Route{read.command, read.index_variable, read.index});
    } catch (const DeviceRefusal& refusal) {
      for (const auto& name : read.wanted) device_.values().erase(name);
      silent_ = refusal.kind() == DeviceRefusal::Kind::kNoAnswer && refusal.code() < 0;
    }
  }
}

// The unit a value is shown in comes from the device too.
void ValueWriter::read_unit(const std::wstring& name) {
  auto unit = display_.unit_variable(name);
  if (!unit || device_.values().contains(*unit)) return;
  std::string ignored;
  reread(*unit, ignored);  // without it, the value is shown without its unit
}

// No answer, or one the host cannot use: the device may or may not have taken the values.
void ValueWriter::unknown_outcome(const WriteGroup& group, const std::string& what_happened) {
  for (const auto& [name, value] : group.values) {
    std::string why;
    // The host still holds what it held before the write: only a read tells what the device took.
    if (reread(name, why)) {
      read_unit(name);
      const std::string held = text(name, device_.values().get(name));
      const std::string detail = what_happened + "; the device now holds " + qirhart::utf8(name) + " " + held;
      notices().notice(detail);
      settle(name, WriteOutcome::kUnknown, held, detail);
      keep(name, held, "unknown");
    } else {
      const std::string detail =
          what_happened + "; whether the device holds " + named(name, value) + " is unknown (" + why + ")";
      notices().notice(detail);
      settle(name, WriteOutcome::kUnknown, "", detail);
      keep(name, "", "unknown");
    }
  }
}

}  // namespace qirhost
