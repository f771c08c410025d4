/*
 * Turns the events of a method run into audit records. The constructor copies the host's values
 * and records the run; event() remembers assignments, so that a later send can pair the value the
 * run gave a variable with the older one in the copy; finish() closes the run's record. A trail
 * failure in the constructor reaches the caller, while a later one is remembered in lost_ and
 * shows in the exit status that finish() returns.
 */
#include "tools/qirhost/run_audit.h"

#include <charconv>
#include <iostream>

#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/audit_options.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {
namespace {

namespace runtime = qirhart::runtime;

// Exit statuses by the shell's convention of 128 plus the signal number: 128 + 2 for SIGINT, 128 +
// 15 for SIGTERM.
constexpr int kInterrupted = 130;
constexpr int kTerminated = 143;

// A float as the device keeps it (single precision), in the fewest digits that give it back.
std::string value_shown(const host::Variant& value, const std::optional<hart::VariableDef>& def) {
  if (host::is_empty(value)) return "";
  if (def && def->type.kind == hart::TypeKind::Float && host::is_number(value)) {
    char text[32];
    // Narrowing to float first gives the short form: a double of 0.10000000149011612 shows as
    // "0.1". to_chars writes no terminator, hence the end pointer.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(host::to_double(value))).ptr;
    return std::string(text, end);
  }
  return qirhart::value_text(value);
}

// Success or a warning: the device acted on the command.
bool acted(const hart::CommandDef& command, int code) {
  if (code == 0) return true;
  // A non-zero code that the command does not describe counts as refused.
  const hart::ResponseCodeDef* described = command.response(code);
  return described && (described->type == 1 || described->type == 2);
}

}  // namespace

RunAudit::RunAudit(audit::AuditTrail& trail, const std::string& method, hart::Definitions& definitions,
                   hart::ValueStore& values)
    : trail_(trail),
      method_(method),
      definitions_(definitions),
      values_(values),
      before_(values),
      device_(audit_device(values)) {
  audit::Entry run;
  run.kind = audit::Kind::kRun;
  run.source = "run";
  run.device = device_;
  run.method = method;
  run.outcome = "running";
  run_ = trail_.record(run);
}

void RunAudit::event(const runtime::Event& event) {
  if (const auto* assign = std::get_if<runtime::AssignEvent>(&event)) {
    assigned_[assign->variable] = assign->value;
  } else if (const auto* send = std::get_if<runtime::SendEvent>(&event)) {
    sent(*send);
  } else if (const auto* abort = std::get_if<runtime::AbortEvent>(&event)) {
    aborted_ = true;
    // A user's abort sets both flags, so finish() has to test cancelled_ before aborted_.
    cancelled_ = cancelled_ || abort->by == runtime::AbortedBy::kUser;
  }
}

// The values a command carries to the device are its request's variables; a read command's request only
// says what to read.
void RunAudit::sent(const runtime::SendEvent& send) {
  auto command = definitions_.command(send.command, values_);
  if (!command || command->operation == hart::Operation::Read) return;
  for (const auto& item : command->request) {
    if (item.constant || item.index || item.variable.empty()) continue;
    const std::string name = qirhart::utf8(item.variable);
    audit::Entry entry;
    entry.source = "run";
    entry.device = device_;
    entry.variable = name;
    const auto def = definitions_.variable(item.variable, values_);
    // before_ changes only through device_read(), so two sends of a variable with no such call
    // between them show the same earlier value.
    entry.before = value_shown(before_.get(item.variable), def);
    auto assigned = assigned_.find(name);
    // The run's latest assignment wins; a variable it never assigned is shown with the value in
    // the host's store.
    entry.after = value_shown(assigned != assigned_.end() ? assigned->second : values_.get(item.variable), def);
    entry.command = send.command;
    if (send.answer) {
      entry.response_code = send.answer->response_code;
      entry.outcome = acted(*command, send.answer->response_code) ? "sent" : "refused";
    } else {
      // Without an answer nothing tells whether the device took the value.
      entry.outcome = "unknown";
    }
    entry.method = method_;
    entry.run = run_;
    keep(entry);
  }
}

void RunAudit::keep(const audit::Entry& entry) {
  // The command has already been sent, so a trail failure is reported and kept for finish()
  // instead of ending the run.
  try {
    trail_.record(entry);
  } catch (const audit::AuditError& error) {
    std::cerr << "qirhost: " << error.what() << ": " << entry.variable << " sent but not recorded\n";
    lost_ = true;
  }
}

int RunAudit::finish(int exit_status) {
  std::string outcome = "completed";
  if (exit_status == kInterrupted || exit_status == kTerminated) {
    outcome = "interrupted";
  } else if (exit_status == kExitUsage) {
    outcome = "script error";
  } else if (exit_status != 0) {
    outcome = "device failure";
  } else if (cancelled_) {
    outcome = "cancelled";
  } else if (aborted_) {
    outcome = "ended through abort";
  }
  try {
    trail_.finish_run(run_, outcome, exit_status);
  } catch (const audit::AuditError& error) {
    std::cerr << "qirhost: " << error.what() << ": the end of the run is not recorded\n";
    lost_ = true;
  }
  // Only a status of 0 is replaced: an interrupted run that lost a record still returns 130.
  return lost_ && exit_status == 0 ? kExitFailure : exit_status;
}

}  // namespace qirhost
