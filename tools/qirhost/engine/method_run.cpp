/*
 * Runs one method body on a device session and turns what happened into a status and an end.
 * Events from the runtime go through one sink to the front end, to the outcome and, when a trail
 * is given, to the audit. The hooks on reads, exchanges and failures are set before the body
 * starts, and the result is settled after it has returned.
 */
#include "tools/qirhost/engine/method_run.h"

#include "qirhart/item_views.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/session_items.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/run_audit.h"
#include "tools/qirhost/engine/run_record.h"

namespace qirhost {

host::WText offered_method(qirhart::Session& session, const std::string& name, const std::string& language) {
  const host::WText method = existing_item(session, name, host::kMethodRef, language);
  auto state = qirhart::computed_state<qirhart::MethodState>(session, method, host::kMethodRef);
  // Only a state that says the method is not valid refuses it; a method with no computed state is
  // offered.
  if (state && !state->valid)
    throw MethodNotOffered("method " + name + " is not available: it is not valid for the device's current values");
  return method;
}

// The members are built in the order the class declares them, and the later ones use the earlier:
// reader_ needs reads_, missing_ and channel_ need reader_. Keep that order in the class.
MethodRun::MethodRun(DeviceSession& device, host::WText method, std::string language)
    : device_(device),
      method_(std::move(method)),
      language_(std::move(language)),
      reads_(device.channel(), device.definitions(), device.values()),
      reader_(quiet_reads(device.host(), reads_)),
      missing_(device.host(), reader_),
      channel_(device.channel(), device.host(), device.definitions(), reader_) {}

MethodRunResult MethodRun::run(const Given& given) {
  qirhart::Session& session = device_.host();
  const std::string name = qirhart::utf8(method_);
  RunOutcome outcome(name, given.stop, given.notices, language_);
  if (given.read_as_they_come) outcome.hold_failures();
  WordsAfterFailures user(given.user, outcome);
  TranscriptTee shown(given.shown, &outcome);
  std::optional<RunAudit> audited;
  if (given.trail) {
    read({L"tag"});  // a record names the device by its tag too
    audited.emplace(*given.trail, name, device_.definitions(), session.values(), given.notices, given.reason);
    reads_.on_first_read([&audited](const std::wstring& read) { audited->device_read(read); });
    channel_.on_exchange([&audited](int command, const hart::CommandOutcome& sent, const hart::ValueStore& values) {
      audited->exchanged(command, sent, values);
    });
  }
  TranscriptTee sink(&shown, audited ? &*audited : nullptr);

  qirhart::runtime::SessionItems items(session);
  qirhart::runtime::MethodService service(
      session.context(), channel_, items,
      given.read_as_they_come ? static_cast<qirhart::runtime::UserInterface&>(user) : given.user, &sink, language_);
  service.watch_log(session.log_lines());
  service.watch_failures([&outcome](const std::string& line) { outcome.exchange_failed(line); });
  service.install(session);
  // The runtime must not outlive the run, whatever ends it.
  struct Uninstall {
    qirhart::Session& session;
    // Declared after the service, this object is destroyed before it, so the session drops the
    // factory while the service still exists.
    ~Uninstall() { session.set_method_runtime_factory(nullptr); }
  } uninstall{session};
  if (given.starting) given.starting();
  host::VBool in_abort = host::kFalse;
  session.model().ExecuteMethodBody(session.kernel(), session.component_model(), method_, nullptr, in_abort);
  // Anything the run hooked into the reads and the channel ends with it.
  reads_.on_first_read({});
  // Both hooks hold a reference to `audited`, a local of this call, so they are replaced by empty
  // ones before it goes.
  channel_.on_exchange({});

  const AnswersEnd answers = given.answers ? given.answers() : AnswersEnd{};
  MethodRunResult result;
  result.status = outcome.finish(answers);
  result.end = outcome.end();
  // The audit gets the status and end the outcome settled on, and the status it returns is the one
  // reported.
  if (audited) result.status = audited->finish(result.status, result.end);
  return result;
}

}  // namespace qirhost
