/*
 * Turns typed values into checked assignments, then sends them through one ValueWriter and sums up
 * what came of each. check() fills the assignments that warnings() and write() work on, so it has
 * to come first.
 */
#include "tools/qirhost/engine/write_job.h"

#include "tools/qirhost/engine/value_relations.h"

namespace qirhost {

// shown_ refers to shown_in_, which takes its language from setup_ because the parameter has been
// moved from; the members' declaration order must keep that sequence.
WriteJob::WriteJob(DeviceSession& device, Setup setup)
    : device_(device),
      setup_(std::move(setup)),
      access_(device),
      display_(device),
      shown_in_(device.host(), setup_.language),
      shown_(device.host(), shown_in_) {}

void WriteJob::check(const std::vector<TypedValue>& typed) {
  assignments_ = checked_assignments(device_, access_, shown_, typed, setup_.language);
}

std::vector<std::string> WriteJob::warnings() { return range_warnings(device_, access_, assignments_); }

WriteJob::Result WriteJob::write(const Run& run) {
  if (run.stop) note_how_writes_stop(*run.stop);
  ValueWriter writer(device_, access_, display_, setup_.trail,
                     {.source = setup_.source,
                      .notices = run.notices,
                      .shown = &shown_,
                      .reason = setup_.reason,
                      .before_and_after = run.before_and_after});
  writer.write_all(assignments_, [&run] { return run.stop && run.stop->requested(); });

  Result result;
  std::vector<std::wstring> written;
  // Walking the assignments keeps the order given; a name the writer has no result for is left
  // out.
  for (const auto& assignment : assignments_) {
    const auto found = writer.results().find(assignment.name);
    if (found == writer.results().end()) continue;
    result.values.emplace_back(assignment.name, found->second);
    // Values not sent are still reported, but cannot have made others stale.
    if (found->second.outcome != WriteOutcome::kNotSent) written.push_back(assignment.name);
  }
  if (run.refresh_recalculated) {
    result.refreshed = ValueRelations(device_.host()).stale_after(written);
    if (!writer.device_silent() && !result.refreshed.empty()) writer.refresh(result.refreshed);
  }
  result.lost_records = writer.lost_records();
  result.stopped = run.stop && run.stop->requested();
  // A stop's exit status takes precedence over the writer's.
  result.status = result.stopped ? run.stop->exit_status() : writer.status();
  return result;
}

}  // namespace qirhost
