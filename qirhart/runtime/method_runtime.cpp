// The runtime of one run of one method body (rules in method_service.h).
#include <algorithm>
#include <cmath>

#include "hart/codec.h"
#include "hart/status.h"
#include "hart/value_check.h"
#include "qirhart/runtime/language.h"
#include "qirhart/runtime/method_service.h"
#include "qirhart/runtime/value_format.h"
#include "qirhart/text.h"

namespace qirhart::runtime {
namespace {

// An entered value takes the form its variable holds: a number typed for a float variable is a double,
// for an integer kind a 32-bit integer; texts and the empty value stay as typed.
host::Variant typed_entry(const host::Variant& entered, std::optional<std::int16_t> kind) {
  if (!kind || !host::is_number(entered)) return entered;
  if (*kind == 0) return host::to_double(entered);
  if (*kind >= 2 && *kind <= 6) return static_cast<std::int32_t>(std::trunc(host::to_double(entered)));
  return entered;
}

// The host writes reply bytes into a body's character array from index 0.
void write_bytes(const host::Ptr<host::IMethodCharArray>& array, const std::vector<std::uint8_t>& bytes) {
  auto* target = concrete<MethodCharArray>(array);
  if (!target) return;
  const auto count = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(target->size()));
  for (std::size_t i = 0; i < count; ++i) target->set_byte(static_cast<std::int32_t>(i), bytes[i]);
}

void replace_all(host::WText& text, const host::WText& marker, const host::WText& by) {
  for (std::size_t at = text.find(marker); at != host::WText::npos; at = text.find(marker, at + by.size())) {
    text.replace(at, marker.size(), by);
  }
}

}  // namespace

MethodRuntime::MethodRuntime(Context context, MethodService& service, host::WText method)
    : HostObject(std::move(context), kInterface),
      service_(service),
      method_(std::move(method)),
      in_abort_(service_.running() > 0) {
  service_.body_started(method_, in_abort_);
}

MethodRuntime::~MethodRuntime() {
  try {
    service_.body_ended(method_);
  } catch (...) {
    // A transcript that cannot be written must not end the host.
  }
}

host::Variant MethodRuntime::value(const host::WText& variable) const {
  auto it = overlay_.find(variable);
  if (it != overlay_.end()) return it->second;
  if (!context()->values.contains(variable) && context()->read_missing) context()->read_missing(variable);
  return context()->values.get(variable);
}

host::WText MethodRuntime::shown_value(const host::WText& variable) const {
  auto format = service_.items().display_format(variable);
  return format_value(value(variable), format ? *format : L"%G");
}

host::WText MethodRuntime::prompt_text(const host::WText& prompt, host::VarIds ids) const {
  host::WText text = select_language(prompt, service_.language());
  if (!ids) return text;
  for (std::size_t i = 0; i < ids->size() && i < 10; ++i) {
    if (const host::WText* variable = service_.variable_of((*ids)[i])) {
      replace_all(text, L"%" + std::to_wstring(i), shown_value(*variable));
    }
  }
  return text;
}

void MethodRuntime::user_cancelled() {
  aborted_ = true;
  service_.emit(AbortEvent{AbortedBy::kUser});
}

void MethodRuntime::assign(const host::WText& variable, host::Variant value) {
  service_.emit(AssignEvent{utf8(variable), value});
  overlay_[variable] = std::move(value);
}

host::WText MethodRuntime::LanguageText(const host::WText& multi_language_text) {
  record("LanguageText", multi_language_text);
  return select_language(multi_language_text, service_.language());
}

void MethodRuntime::SetLocals(const host::Ptr<host::IValueCollection>& locals) {
  record("SetLocals", locals);
  locals_ = locals;
}

std::int32_t MethodRuntime::Acknowledge(const host::WText& prompt, host::VarIds ids) {
  record("Acknowledge", prompt, ids);
  host::WText text = prompt_text(prompt, ids);
  bool confirmed = true;
  if (in_abort_ && service_.user().stop_requested()) {
    service_.user().show(text);
  } else {
    confirmed = service_.user().acknowledge(text);
  }
  service_.emit(AcknowledgeEvent{utf8(text)});
  if (!confirmed) user_cancelled();
  return confirmed ? 0 : -1;
}

void MethodRuntime::Delay(std::int32_t seconds, const host::WText& prompt, host::VarIds ids) {
  record("Delay", seconds, prompt, ids);
  host::WText text = prompt_text(prompt, ids);
  bool waited = service_.user().delay(seconds, text);
  service_.emit(DelayEvent{seconds, utf8(text)});
  if (!waited) user_cancelled();
}

std::int32_t MethodRuntime::SelectFromList(const host::WText& prompt, host::VarIds ids, const host::WText& options) {
  record("SelectFromList", prompt, ids, options);
  host::WText text = prompt_text(prompt, ids);
  auto choices = split_options(select_language(options, service_.language()));
  auto choice = service_.user().select(text, choices);
  std::vector<std::string> listed;
  for (const auto& option : choices) listed.push_back(utf8(option));
  service_.emit(SelectEvent{utf8(text), std::move(listed), choice.value_or(-1)});
  if (!choice) user_cancelled();
  return choice.value_or(-1);
}

std::int32_t MethodRuntime::GetDevVarValue(const host::WText& prompt, host::VarIds ids, const host::WText& variable) {
  record("GetDevVarValue", prompt, ids, variable);
  host::WText text = prompt_text(prompt, ids);
  // An entered value is checked as a written one is, before the method goes on with it.
  auto def = service_.items().variable(variable);
  EntryCheckScope check([&def](const host::Variant& entered) -> std::optional<std::string> {
    return def ? hart::value_refusal(*def, entered, hart::narrow(def->unit)) : std::nullopt;
  });
  // The default offered is the device's value where the host holds one: a value this run assigned or
  // entered may be one the device refused.
  const host::Variant in_run = value(variable);
  const host::Variant current = context()->values.contains(variable) ? context()->values.get(variable) : in_run;
  auto format = service_.items().display_format(variable);
  auto entered = service_.user().enter_value(text, variable, current, format_value(current, format ? *format : L"%G"));
  if (entered && !host::equal_values(*entered, current)) {
    // A user that does not check its answers still gets no unfit value into the run.
    if (auto refusal = entry_refusal(*entered)) throw ScriptError(*refusal);
  }
  if (entered) entered = typed_entry(*entered, service_.items().type_kind(variable));
  service_.emit(InputEvent{utf8(text), utf8(variable), entered});
  if (!entered) {
    user_cancelled();
    return -1;
  }
  overlay_[variable] = *entered;
  return 0;
}

hart::CommandOutcome MethodRuntime::exchange(std::int32_t command) {
  hart::ValueStore& host_values = context()->values;
  hart::ValueStore sent = host_values;
  for (const auto& [name, v] : overlay_) sent.set(name, v);

  hart::CommandOutcome outcome;
  try {
    outcome = service_.channel().send(command, sent);
  } catch (const std::exception& error) {
    // The request could not be built from the values held: nothing went to the device.
    service_.emit(LogEvent{"command " + std::to_string(command) + " not sent: " + error.what()});
    // The channel's own message may already name the command.
    std::string why = error.what();
    const std::string named = "command " + std::to_string(command) + " not sent: ";
    if (why.rfind(named, 0) == 0) why.erase(0, named.size());
    service_.exchange_failed(command, "not sent, " + why);
    last_result_ = host::kLastResultNotBuilt;
    aborted_ = true;
    return hart::CommandOutcome{};
  }
  if (!outcome.answered) {
    service_.exchange_failed(command, "no answer");
    last_result_ = host::kLastResultNoAnswer;
    if (answer_failure_aborts_) aborted_ = true;
    return outcome;
  }
  last_result_ = host::kLastResultAnswered;
  if (const std::uint8_t code = outcome.response_code; code & hart::kCommError) {
    service_.exchange_failed(command, "the device reported communication error flags " + std::to_string(code));
  } else if (hart::is_error_code(code)) {
    service_.exchange_failed(
        command, "response code " + std::to_string(code) + ", " + utf8(service_.response_meaning(command, code)));
  }
  // What the device answered is its state, also where it equals what this run assigned.
  for (const auto& name : outcome.stored) {
    const host::Variant value = sent.get(name);
    host_values.set(name, value);
    if (auto it = overlay_.find(name); it != overlay_.end()) it->second = value;
  }
  return outcome;
}

namespace {

SendEvent send_event(std::int32_t command, const hart::CommandOutcome& outcome) {
  SendEvent event{command, std::nullopt};
  if (outcome.answered) event.answer = ReplyStatus{outcome.response_code, outcome.device_status};
  return event;
}

}  // namespace

std::int32_t MethodRuntime::Send(std::int32_t command, const host::Ptr<host::IMethodCharArray>& status) {
  record("Send", command, status);
  hart::CommandOutcome outcome = exchange(command);
  if (outcome.answered) write_bytes(status, {outcome.response_code, outcome.device_status});
  service_.emit(send_event(command, outcome));
  return last_result_;
}

std::int32_t MethodRuntime::SendCommand(std::int32_t command) {
  record("SendCommand", command);
  hart::CommandOutcome outcome = exchange(command);
  service_.emit(send_event(command, outcome));
  return last_result_;
}

std::int32_t MethodRuntime::GetMoreStatus(const host::Ptr<host::IMethodCharArray>& status,
                                          const host::Ptr<host::IMethodCharArray>& more_status) {
  record("GetMoreStatus", status, more_status);
  constexpr std::int32_t kReadAdditionalStatus = 48;
  hart::CommandOutcome outcome = exchange(kReadAdditionalStatus);
  if (outcome.answered) {
    write_bytes(status, {outcome.response_code, outcome.device_status});
    // The whole array is rewritten, so bytes the reply does not carry read 0.
    std::vector<std::uint8_t> bytes = outcome.data;
    if (auto* target = concrete<MethodCharArray>(more_status)) {
      bytes.resize(static_cast<std::size_t>(std::max(target->size(), 0)), 0);
    }
    write_bytes(more_status, bytes);
  }
  service_.emit(send_event(kReadAdditionalStatus, outcome));
  return last_result_;
}

std::int32_t MethodRuntime::LastResult() {
  record("LastResult");
  return last_result_;
}

void MethodRuntime::DisplayResponseStatus(std::int32_t command, std::uint8_t response_code) {
  record("DisplayResponseStatus", command, response_code);
  host::WText text = service_.response_meaning(command, response_code);
  service_.user().show(text);
  service_.emit(ResponseStatusEvent{command, response_code, utf8(text)});
}

void MethodRuntime::DisplayXmtrStatus(const host::WText& variable, std::int32_t bit) {
  record("DisplayXmtrStatus", variable, bit);
  auto description = service_.items().bit_text(variable, bit);
  host::WText text = description ? select_language(*description, service_.language())
                                 : L"Unknown status bit " + std::to_wstring(bit) + L" of " + variable;
  service_.user().show(text);
  service_.emit(XmtrStatusEvent{utf8(variable), bit, utf8(text)});
}

host::VBool MethodRuntime::AssignFloat(const host::WText& variable, double v) {
  record("AssignFloat", variable, v);
  assign(variable, v);
  return host::kTrue;
}

host::VBool MethodRuntime::AssignLong(const host::WText& variable, std::int32_t v) {
  record("AssignLong", variable, v);
  assign(variable, v);
  return host::kTrue;
}

host::VBool MethodRuntime::AssignInt(const host::WText& variable, std::int32_t v) {
  record("AssignInt", variable, v);
  assign(variable, v);
  return host::kTrue;
}

host::VBool MethodRuntime::AssignVariable(const host::WText& destination, const host::WText& source) {
  record("AssignVariable", destination, source);
  assign(destination, value(source));
  return host::kTrue;
}

std::int16_t MethodRuntime::IntValue(const host::WText& variable) {
  record("IntValue", variable);
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(host::to_double(value(variable)))));
}

std::int16_t MethodRuntime::VariableId(const host::WText& variable) {
  record("VariableId", variable);
  return service_.variable_id(variable);
}

std::int32_t MethodRuntime::SaveValues() {
  record("SaveValues");
  for (const auto& [name, v] : overlay_) context()->values.set(name, v);
  return 0;
}

host::VBool MethodRuntime::AddAbortMethod(const host::WText& method) {
  record("AddAbortMethod", method);
  abort_list_.push_back(method);
  return host::kTrue;
}

host::VBool MethodRuntime::RemoveAbortMethod(const host::WText& method) {
  record("RemoveAbortMethod", method);
  auto removed = std::erase(abort_list_, method);
  return host::to_vbool(removed > 0);
}

host::Ptr<host::IItemRefList> MethodRuntime::AbortMethods() {
  record("AbortMethods");
  auto list = make_object<ItemRefList>(context());
  Recorder::Pause host_work(context()->recorder);
  for (const auto& name : abort_list_) {
    auto ref = make_object<ItemRef>(context());
    ref->Set(name, host::kMethodRef);
    list->append(ref);
  }
  return list;
}

void MethodRuntime::ProcessAbort() {
  record("ProcessAbort");
  aborted_ = true;
  service_.emit(AbortEvent{AbortedBy::kMethod});
}

host::VBool MethodRuntime::Aborted() {
  record("Aborted");
  // The user's stop is not taken here but at the body's next prompt, which the stop cancels: between a
  // send and its next prompt a body registers the abort method that undoes what the send did (fixing the
  // loop current, then "leave fixed current mode"), and a stop taken right after the send would run only
  // the abort methods registered before it, leaving the current fixed.
  return host::to_vbool(aborted_);
}

void MethodRuntime::SetMaskedHandling(std::int32_t mask, std::int32_t action) {
  record("SetMaskedHandling", mask, action);
}
void MethodRuntime::SetHandling(std::int32_t action) { record("SetHandling", action); }
void MethodRuntime::SetMaskedHandlingEx(std::int32_t mask, std::int32_t action) {
  record("SetMaskedHandlingEx", mask, action);
}
void MethodRuntime::SetHandlingEx(std::int32_t action) { record("SetHandlingEx", action); }

void MethodRuntime::SetHandlingOption(std::int32_t option) {
  record("SetHandlingOption", option);
  // Option 2: a device that does not answer is reported through LastResult and leaves the method running.
  if (option == 2) answer_failure_aborts_ = false;
}

}  // namespace qirhart::runtime
