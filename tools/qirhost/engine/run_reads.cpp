/*
 * Fetches values from the device when a run first needs them. ReadingChannel looks at each request
 * before it goes out and asks for what it lacks, and ReadsMissing hooks the same kind of reader
 * into the session's context. RunReads plans those requests, sends the commands and puts the
 * host's kept values back after each one.
 */
#include "tools/qirhost/engine/run_reads.h"

#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/read_plan.h"

namespace qirhost {

void RunReads::keep(const std::wstring& name, const host::Variant& value) {
  kept_[name] = value;
  values_.set(name, value);
}

void RunReads::read(const std::vector<std::wstring>& names) {
  // A nested request returns before its names are marked as asked, so they can still be read
  // later.
  if (reading_) return;
  std::vector<std::wstring> wanted;
  // The order matters: a name already held is not marked as asked, and the insert also drops
  // duplicates within `names`.
  for (const auto& name : names)
    if (!values_.contains(name) && asked_.insert(name).second) wanted.push_back(name);
  if (wanted.empty()) return;
  reading_ = true;
  try {
    const ReadPlan plan = plan_reads(definitions_, values_, wanted);
    const int planned = static_cast<int>(plan.reads.size());
    for (int number = 1; number <= planned; ++number) {
      const PlannedRead& read = plan.reads[static_cast<std::size_t>(number - 1)];
      if (show_) show_(read_progress_line(number, planned, read));
      send(read.command, read.index_variable, read.index);
    }
  } catch (const std::exception&) {
    // Asked for from inside the component's computations: a read that cannot be planned reads nothing,
    // and the value stays missing, rather than an exception crossing the component.
  }
  if (show_) show_("");
  reading_ = false;
}

// Lends the index variable to the read and afterwards restores its old value, or erases it if
// there was none, so the run's own index is not disturbed.
void RunReads::send(int command, const std::wstring& index_variable, const host::Variant& index) {
  const bool indexed = !index_variable.empty();
  const bool index_held = indexed && values_.contains(index_variable);
  const host::Variant index_kept = indexed ? values_.get(index_variable) : host::Variant{};
  if (indexed) values_.set(index_variable, index);
  // A copy taken after the index is set, so an index that comes back in the reply does not count
  // as a first read.
  const hart::ValueStore before = values_;
  hart::CommandOutcome outcome;
  // Counted before the send, so a request that could not be built is counted too.
  ++exchanges_;
  try {
    outcome = channel_.send(command, values_);
  } catch (const std::exception&) {
    // a request the values cannot build reads nothing
  }
  if (indexed) {
    if (index_held)
      values_.set(index_variable, index_kept);
    else
      values_.erase(index_variable);
  }
  // Done before anyone is told, so the listener finds the kept values in the store.
  for (const auto& [name, value] : kept_) values_.set(name, value);
  if (!tell_) return;
  for (const auto& name : outcome.stored)
    if (!before.contains(name) && !kept_.count(name)) tell_(name);
}

hart::CommandOutcome ReadingChannel::send(int command, hart::ValueStore& values) {
  const std::size_t logged = session_.log_lines().size();
  read_request(command, values);
  // Cuts the log back before the real send, whose own lines therefore stay.
  session_.keep_log_lines(logged);
  hart::CommandOutcome outcome = inner_.send(command, values);
  if (watch_) watch_(command, outcome, values);
  return outcome;
}

// Works on two stores: the session's, where reads arrive, and `values`, which the request is built
// from. A variable missing from the session is read, then copied over only if `values` lacks it,
// so a value the method set itself wins.
void ReadingChannel::read_request(int command, hart::ValueStore& values) {
  hart::ValueStore& held = session_.values();
  // Computing the layout may itself read values the component asks for on the way.
  auto layout = definitions_.command(command, values);
  if (!layout) return;
  std::vector<std::wstring> carried;
  // Constants and index items are skipped; only named variables can be filled by a read.
  for (const auto& item : layout->request)
    if (!item.constant && !item.index && !item.variable.empty()) carried.push_back(item.variable);
  std::vector<std::wstring> missing;
  for (const auto& name : carried)
    if (!held.contains(name)) missing.push_back(name);
  read_(missing);
  for (const auto& name : carried)
    if (!values.contains(name) && held.contains(name)) values.set(name, held.get(name));
}

// The returned function holds both arguments by reference, so it must not outlive them.
ReadingChannel::Reader quiet_reads(qirhart::Session& session, RunReads& reads) {
  return [&session, &reads](const std::vector<std::wstring>& names) {
    const std::size_t logged = session.log_lines().size();
    reads.read(names);
    session.keep_log_lines(logged);
  };
}

ReadsMissing::ReadsMissing(qirhart::Session& session, ReadingChannel::Reader read) : context_(session.context()) {
  context_->read_missing = [read = std::move(read)](const host::WText& name) { read({name}); };
}

// Clears the hook rather than restoring an earlier one, so two of these must not overlap on one
// context.
ReadsMissing::~ReadsMissing() { context_->read_missing = nullptr; }

}  // namespace qirhost
