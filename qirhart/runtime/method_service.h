// The host's method service: makes the runtime a method body works with, for one run of one body.
//
// Usage (as `qirhost run` does it):
//
//   runtime::ScriptedUser user(answers, cancel_at);            // or a terminal dialogue
//   runtime::TranscriptLog transcript;                          // or any EventSink
//   runtime::MethodService service(host_context, channel, items, user, &transcript, "de");
//   service.watch_log(session.log_lines());                     // log lines become log events
//   service.install(session);                                   // IComponentModel.CreateMethodRuntime
//   model.ExecuteMethodBody(kernel, component_model, L"loop_test", context, in_abort);
//
// Rules of the runtimes it makes:
// - Values. A runtime reads the host's current values (HostContext::values) through a run-local overlay:
//   assignments and entered values go into the overlay, and the sends of the same runtime carry them.
//   SaveValues copies the overlay into the host's values; otherwise it is dropped with the runtime. What a
//   device answers is the device's own state and goes into the host's values at once (and into the overlay).
//   A value neither holds is first asked of HostContext::read_missing, when the host set one. A value
//   prompt offers the host's value (the device's) where it holds one, not one the run assigned.
// - Outcomes. LastResult is 0 after an answered exchange (whatever its response code), -3 when the device
//   did not answer, -2 when the host could not build the request. A response code never aborts the method;
//   no answer (and an unbuildable request) aborts it, except that no answer leaves it running while
//   SetHandlingOption(2) is in force.
// - Aborted turns true on ProcessAbort, on a cancelled prompt, and on such an abort; it never turns back.
//   Once the user asks to stop (UserInterface::stop_requested), the body's next prompt is cancelled (the
//   user interface answers it so), which aborts it at that point; Aborted itself does not look at the stop,
//   so that what a body does between a send and its next prompt (registering the abort method that undoes
//   the send) is done first. An abort method's acknowledgements are then shown and go on by themselves,
//   since nobody is there to confirm them and the abort method must reach its end.
// - Failures. An exchange that could not be sent, got no answer, or got an error response code (or the
//   device's communication error flags) is told to the failure watcher in one line of text, before its
//   SendEvent; the transcript itself is unchanged.
// - The abort list keeps the order of AddAbortMethod; RemoveAbortMethod removes every entry of that name.
// - "%0" in a prompt shows the value of the variable whose identifier (VariableId) is element 0 of the
//   prompt's identifier array, in the variable's display format; "%1" element 1, and so on.
// - Prompts of every kind count for a script's cancel; response code and status bit texts are messages,
//   not prompts.
// - The variable name "!Nothing!" (an unresolvable reference) is an ordinary name the host has no value
//   for: assignments to it are kept in the overlay but no command carries it.
// - Events: a runtime's creation is a MethodEvent (in_abort: the service already has a body running, since
//   a body runs another only as an abort method), its release when the body returns an EndEvent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hart/command_channel.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/runtime/events.h"
#include "qirhart/runtime/item_info.h"
#include "qirhart/runtime/user_interface.h"
#include "qirhart/session.h"

namespace qirhart::runtime {

class MethodService {
 public:
  MethodService(Context context, hart::CommandChannel& channel, ItemInfo& items, UserInterface& user,
                EventSink* transcript = nullptr, std::string language = "en");
  MethodService(const MethodService&) = delete;
  MethodService& operator=(const MethodService&) = delete;

  // Lines added to the host log (the logger's lines, e.g. Session::log_lines()) from now on appear in the
  // transcript as log events, in order. The lines must outlive the service.
  void watch_log(const std::vector<host::WText>& lines);
  // Makes the session's component model create its method runtimes here. The service must outlive the runs.
  void install(Session& session);
  // A new runtime for one run of the body of `method`.
  host::Ptr<host::IMethodRuntime> create_runtime(const host::Ptr<host::IObject>& context, const host::WText& method);

  const Context& context() const { return context_; }
  const std::string& language() const { return language_; }
  hart::CommandChannel& channel() { return channel_; }
  ItemInfo& items() { return items_; }
  UserInterface& user() { return user_; }

  // The identifier of a variable for prompts, and back (0 names nothing).
  std::int16_t variable_id(const host::WText& variable);
  const host::WText* variable_of(std::int32_t id) const;

  // `tell` hears of every exchange that failed (see the rules above), as "command 40: response code 11, In
  // multidrop mode".
  void watch_failures(std::function<void(const std::string&)> tell) { tell_failure_ = std::move(tell); }
  void exchange_failed(std::int32_t command, const std::string& why);
  // What response code `code` of command `command` means, in the run's language: the command's own
  // description, else what any HART device means by it.
  host::WText response_meaning(std::int32_t command, std::uint8_t code);

  // Writes the event after every log line not yet shown.
  void emit(const Event& event);
  void body_started(const host::WText& method, bool in_abort);
  void body_ended(const host::WText& method);
  int running() const { return running_; }

 private:
  void flush_log();

  Context context_;
  hart::CommandChannel& channel_;
  ItemInfo& items_;
  UserInterface& user_;
  EventSink* transcript_;
  std::string language_;
  const std::vector<host::WText>* log_lines_ = nullptr;
  std::size_t log_lines_shown_ = 0;
  std::vector<host::WText> variable_ids_;
  int running_ = 0;
  std::function<void(const std::string&)> tell_failure_;
};

class MethodRuntime final : public host::IMethodRuntime, public HostObject {
 public:
  static constexpr const char* kInterface = "IMethodRuntime";
  MethodRuntime(Context context, MethodService& service, host::WText method);
  ~MethodRuntime() override;

  host::WText LanguageText(const host::WText& multi_language_text) override;
  void SetLocals(const host::Ptr<host::IValueCollection>& locals) override;

  std::int32_t Acknowledge(const host::WText& prompt, host::VarIds ids) override;
  void Delay(std::int32_t seconds, const host::WText& prompt, host::VarIds ids) override;
  std::int32_t SelectFromList(const host::WText& prompt, host::VarIds ids, const host::WText& options) override;
  std::int32_t GetDevVarValue(const host::WText& prompt, host::VarIds ids, const host::WText& variable) override;

  std::int32_t Send(std::int32_t command, const host::Ptr<host::IMethodCharArray>& status) override;
  std::int32_t SendCommand(std::int32_t command) override;
  std::int32_t GetMoreStatus(const host::Ptr<host::IMethodCharArray>& status,
                             const host::Ptr<host::IMethodCharArray>& more_status) override;
  std::int32_t LastResult() override;
  void DisplayResponseStatus(std::int32_t command, std::uint8_t response_code) override;
  void DisplayXmtrStatus(const host::WText& variable, std::int32_t bit) override;

  host::VBool AssignFloat(const host::WText& variable, double value) override;
  host::VBool AssignLong(const host::WText& variable, std::int32_t value) override;
  host::VBool AssignInt(const host::WText& variable, std::int32_t value) override;
  host::VBool AssignVariable(const host::WText& destination, const host::WText& source) override;
  std::int16_t IntValue(const host::WText& variable) override;
  std::int16_t VariableId(const host::WText& variable) override;
  std::int32_t SaveValues() override;

  host::VBool AddAbortMethod(const host::WText& method) override;
  host::VBool RemoveAbortMethod(const host::WText& method) override;
  host::Ptr<host::IItemRefList> AbortMethods() override;
  void ProcessAbort() override;
  host::VBool Aborted() override;

  void SetMaskedHandling(std::int32_t mask, std::int32_t action) override;
  void SetHandling(std::int32_t action) override;
  void SetMaskedHandlingEx(std::int32_t mask, std::int32_t action) override;
  void SetHandlingEx(std::int32_t action) override;
  void SetHandlingOption(std::int32_t option) override;

  // The host's view of the run.
  const host::WText& method() const { return method_; }
  bool aborted() const { return aborted_; }
  const std::vector<host::WText>& abort_methods() const { return abort_list_; }
  const std::map<host::WText, host::Variant>& assigned() const { return overlay_; }
  const host::Ptr<host::IValueCollection>& locals() const { return locals_; }
  // The variable's value as this run sees it.
  host::Variant value(const host::WText& variable) const;

 private:
  host::WText prompt_text(const host::WText& prompt, host::VarIds ids) const;
  host::WText shown_value(const host::WText& variable) const;
  void assign(const host::WText& variable, host::Variant value);
  void user_cancelled();
  hart::CommandOutcome exchange(std::int32_t command);

  MethodService& service_;
  host::WText method_;
  std::map<host::WText, host::Variant> overlay_;
  std::vector<host::WText> abort_list_;
  host::Ptr<host::IValueCollection> locals_;
  bool in_abort_ = false;  // runs as an abort method of a body already running
  bool aborted_ = false;
  bool answer_failure_aborts_ = true;
  std::int32_t last_result_ = host::kLastResultAnswered;
};

}  // namespace qirhart::runtime
