/*
 * Supplies the method runtimes of one host and holds what they share: the variable identifiers
 * used in prompts, the language, the count of running bodies and the transcript. Session calls
 * arrive through the installed factory, which makes a runtime bound to this service. Events pass
 * through emit, which first moves waiting log lines to the transcript so that both stay in order.
 */
#include "qirhart/runtime/method_service.h"

#include "hart/response_codes.h"
#include "qirhart/runtime/language.h"
#include "qirhart/text.h"

namespace qirhart::runtime {

MethodService::MethodService(Context context, hart::CommandChannel& channel, ItemInfo& items, UserInterface& user,
                             EventSink* transcript, std::string language)
    : context_(std::move(context)),
      channel_(channel),
      items_(items),
      user_(user),
      transcript_(transcript),
      language_(std::move(language)) {}

void MethodService::watch_log(const std::vector<host::WText>& lines) {
  // Only the address is kept, and the lines already there count as shown, so the transcript starts
  // with the next line written.
  log_lines_ = &lines;
  log_lines_shown_ = lines.size();
}

void MethodService::install(Session& session) {
  session.set_method_runtime_factory([this](const host::Ptr<host::IObject>& context, const host::WText& method) {
    return create_runtime(context, method);
  });
}

// The caller's context object is not used; the runtime gets the service's own context_.
host::Ptr<host::IMethodRuntime> MethodService::create_runtime(const host::Ptr<host::IObject>&,
                                                              const host::WText& method) {
  return make_object<MethodRuntime>(context_, *this, method);
}

// Identifiers are positions plus one and entries are never removed, so a name keeps its number:
// the first name asked for gets 1, the next 2, and the first again 1.
std::int16_t MethodService::variable_id(const host::WText& variable) {
  for (std::size_t i = 0; i < variable_ids_.size(); ++i) {
    if (variable_ids_[i] == variable) return static_cast<std::int16_t>(i + 1);
  }
  variable_ids_.push_back(variable);
  return static_cast<std::int16_t>(variable_ids_.size());
}

const host::WText* MethodService::variable_of(std::int32_t id) const {
  if (id < 1 || static_cast<std::size_t>(id) > variable_ids_.size()) return nullptr;
  return &variable_ids_[static_cast<std::size_t>(id) - 1];
}

void MethodService::exchange_failed(std::int32_t command, const std::string& why) {
  if (tell_failure_) tell_failure_("command " + std::to_string(command) + ": " + why);
}

host::WText MethodService::response_meaning(std::int32_t command, std::uint8_t code) {
  // The command's own text comes first because a device may give a code its own meaning. The last
  // fallback still names the number, so the caller never gets an empty explanation from it.
  if (auto own = items_.response_text(command, code)) return select_language(*own, language_);
  if (auto generic = hart::generic_response_meaning(code); !generic.empty()) return wide(std::string(generic));
  return L"Unknown response code " + std::to_wstring(code);
}

void MethodService::flush_log() {
  if (!log_lines_) return;
  const auto& lines = *log_lines_;
  if (lines.size() < log_lines_shown_) log_lines_shown_ = 0;  // the log was cleared meanwhile
  for (; log_lines_shown_ < lines.size(); ++log_lines_shown_) {
    if (transcript_) transcript_->event(LogEvent{utf8(lines[log_lines_shown_])});
  }
}

void MethodService::emit(const Event& event) {
  flush_log();
  if (transcript_) transcript_->event(event);
}

void MethodService::body_started(const host::WText& method, bool in_abort) {
  emit(MethodEvent{utf8(method), in_abort});
  ++running_;
}

void MethodService::body_ended(const host::WText& method) {
  --running_;
  emit(EndEvent{utf8(method)});
}

}  // namespace qirhart::runtime
