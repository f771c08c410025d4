/*
 * Writes the audit records of one method run as the run proceeds. The constructor opens the run's
 * record and keeps the number the trail gives it, which ties the later entries and the calibration
 * to that run. Exchanges add one entry per value sent, while events and exchanges also feed the
 * calibration collector, whose points are read only in finish(). Once the run has started, a
 * record the trail refuses does not stop it: the loss is noticed, remembered and reflected in the
 * exit status.
 */
#include "tools/qirhost/engine/run_audit.h"


#include "qirhart/text.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {
namespace {

namespace runtime = qirhart::runtime;

// Success or a warning: the device acted on the command.
bool acted(const hart::CommandDef& command, int code) {
  if (code == 0) return true;
  // A nonzero code the command's definition does not describe counts as not acted on, so its
  // values are recorded as refused.
  const hart::ResponseCodeDef* described = command.response(code);
  return described && (described->type == 1 || described->type == 2);
}

}  // namespace

// before_ is a copy of the values, not a reference, so build this before the first command goes
// out; otherwise the entries would give already changed values as the earlier ones.
RunAudit::RunAudit(store::Store& trail, const std::string& method, hart::Definitions& definitions,
                   hart::ValueStore& values, Notices& notices, std::string reason)
    : trail_(trail),
      notices_(notices),
      method_(method),
      definitions_(definitions),
      values_(values),
      before_(values),
      device_(audit_device(values)),
      reason_(std::move(reason)),
      calibration_(method, definitions, values) {
  audit::Entry run;
  run.kind = audit::Kind::kRun;
  run.source = "run";
  run.device = device_;
  run.method = method;
  run.outcome = "running";
  run.reason = reason_;
  run_ = trail_.record(run);
}

void RunAudit::event(const runtime::Event& event) { calibration_.event(event); }

// The values a command carries to the device are its request's variables, as the frame carried them; a
// read command's request only says what to read. A request that never reached the line left nothing.
void RunAudit::exchanged(int command, const hart::CommandOutcome& outcome, const hart::ValueStore& values) {
  // Must stay ahead of the early return below: the calibration is told of reads and unsent
  // requests too.
  calibration_.exchanged(command, outcome, values);
  auto layout = definitions_.command(command, values);
  if (!layout || layout->operation == hart::Operation::Read || outcome.sent.empty()) return;
  for (const auto& [name, sent] : sent_texts(outcome.sent, definitions_, values)) {
    const auto def = definitions_.variable(name, values);
    audit::Entry entry;
    entry.source = "run";
    entry.device = device_;
    entry.variable = qirhart::utf8(name);
    // Taken from the copy, because values may already hold the new value. If a run finds 4 and
    // writes 5, then 6, both entries say 4 unless device_read() updates the copy in between.
    entry.before = sent_text(before_.get(name), def);
    entry.sent = sent;
    // What the device answered it now holds, where its reply says.
    for (const auto& stored : outcome.stored)
      if (stored == name) entry.after = sent_text(values.get(name), def);
    entry.command = command;
    if (outcome.answered) {
      entry.response_code = outcome.response_code;
      entry.outcome = acted(*layout, outcome.response_code) ? "sent" : "refused";
    } else {
      // Without an answer nobody can tell whether the device took the value, so neither "sent" nor
      // "refused" would be true.
      entry.outcome = "unknown";
    }
    entry.method = method_;
    entry.run = run_;
    entry.reason = reason_;
    keep(entry);
  }
}

// The value has already gone to the device, so an AuditError is noted here instead of ending the
// method midway.
void RunAudit::keep(const audit::Entry& entry) {
  try {
    trail_.record(entry);
  } catch (const audit::AuditError& error) {
    notices_.notice(std::string(error.what()) + ": " + entry.variable + " sent but not recorded");
    lost_ = true;
  }
}

int RunAudit::finish(int exit_status, RunEnd end) {
  const std::string outcome = run_end_word(end);
  try {
    trail_.finish_run(run_, outcome, exit_status);
  } catch (const audit::AuditError& error) {
    notices_.notice(std::string(error.what()) + ": the end of the run is not recorded");
    lost_ = true;
  }
  // Tried even when recording the run's end failed, as each record has its own handler. A
  // calibrating method that gathered no points leaves no calibration record.
  if (calibration_.calibrating() && !calibration_.points().empty()) {
    audit::Calibration calibration;
    calibration.run = run_;
    calibration.method = method_;
    calibration.outcome = outcome;
    calibration.device = device_;
    calibration.points = calibration_.points();
    calibration.reason = reason_;
    try {
      trail_.record_calibration(calibration);
    } catch (const audit::AuditError& error) {
      notices_.notice(std::string(error.what()) + ": the calibration of " + method_ + " is not recorded");
      lost_ = true;
    }
  }
  // A lost record only turns 0 into a failure; a status such as 130 is passed on unchanged.
  return lost_ && exit_status == 0 ? kExitFailure : exit_status;
}

}  // namespace qirhost
