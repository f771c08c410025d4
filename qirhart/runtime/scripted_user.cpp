/*
 * Plays a user from a prepared list of answers and keeps the per-thread check that entered values
 * must pass. Each prompt is counted and possibly cancelled first; only then does a selection or
 * value entry take the next answer. Running out of answers cancels the prompt, while an answer
 * that does not fit throws ScriptError.
 */
#include <charconv>

#include "qirhart/runtime/user_interface.h"
#include "qirhart/value_text.h"

namespace qirhart::runtime {

namespace {
thread_local EntryCheck prompting_entry_check;
}  // namespace

// Scopes nest: the outer check waits in outer_ until the destructor puts it back, so they must end
// in reverse order on the thread that opened them.
EntryCheckScope::EntryCheckScope(EntryCheck check) : outer_(std::move(prompting_entry_check)) {
  prompting_entry_check = std::move(check);
}

EntryCheckScope::~EntryCheckScope() { prompting_entry_check = std::move(outer_); }

std::optional<std::string> entry_refusal(const host::Variant& value) {
  return prompting_entry_check ? prompting_entry_check(value) : std::nullopt;
}

bool ScriptedUser::cancel_this_prompt() {
  // Counting before comparing makes the first prompt number 1.
  ++prompts_;
  return cancel_at_ && *cancel_at_ == prompts_;
}

const std::string* ScriptedUser::next_answer() {
  if (next_ >= answers_.size()) return nullptr;
  return &answers_[next_++];
}

bool ScriptedUser::acknowledge(const host::WText&) { return !cancel_this_prompt(); }

bool ScriptedUser::delay(std::int32_t, const host::WText&) { return !cancel_this_prompt(); }

std::optional<std::int32_t> ScriptedUser::select(const host::WText&, const std::vector<host::WText>& options) {
  // A cancelled prompt uses up no answer; the next one gets it.
  if (cancel_this_prompt()) return std::nullopt;
  const std::string* answer = next_answer();
  if (!answer) return std::nullopt;
  std::int32_t index = -1;
  auto [end, error] = std::from_chars(answer->data(), answer->data() + answer->size(), index);
  // With three options "2" passes, while "3", "-1", "2x" and an empty answer throw.
  if (error != std::errc() || end != answer->data() + answer->size() || index < 0 ||
      index >= static_cast<std::int32_t>(options.size())) {
    throw ScriptError("answer \"" + *answer + "\" is not the index of one of the " + std::to_string(options.size()) +
                      " options");
  }
  return index;
}

std::optional<host::Variant> ScriptedUser::enter_value(const host::WText&, const host::WText& variable,
                                                       const host::Variant&, const host::WText&) {
  if (cancel_this_prompt()) return std::nullopt;
  const std::string* answer = next_answer();
  if (!answer) return std::nullopt;
  auto value = parse_value(*answer, entries_of_ ? entries_of_(variable) : EntryTexts{});
  if (!value) throw ScriptError("answer \"" + *answer + "\" is not a value (3, 2.5, \"text\" or nothing)");
  // Runs before host_check_, which therefore sees only values that entry_refusal let through.
  if (auto refusal = entry_refusal(*value)) throw ScriptError("answer \"" + *answer + "\" refused: " + *refusal);
  if (host_check_)
    if (auto refusal = host_check_(variable, *answer, *value)) throw ScriptError(*refusal);
  return value;
}

}  // namespace qirhart::runtime
