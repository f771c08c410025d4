#include "tools/qirhost/engine/run_outcome.h"

#include <variant>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/history/sample_csv.h"

namespace qirhost {

namespace runtime = qirhart::runtime;

const char* run_end_word(RunEnd end) {
  switch (end) {
    case RunEnd::kCompleted: return "completed";
    case RunEnd::kCancelledByUser: return "cancelled by the user";
    case RunEnd::kAbortedByMethod: return "aborted by the method";
    case RunEnd::kCancelledUnattended: return "cancelled unattended";
    case RunEnd::kFailed: break;
  }
  return "failed";
}

RunOutcome::RunOutcome(std::string method, StopSignal& stop, Notices& notices, std::string language)
    : method_(std::move(method)), stop_(stop), notices_(notices), language_(std::move(language)) {
  stop_.set_notes("stopping " + method_ + ": the exchange on the line finishes, then its abort methods run",
                  method_ + " ended at once: the loop current may still be fixed");
}

void RunOutcome::exchange_failed(const std::string& line) {
  tell_untold(in_abort_method());  // an earlier failure this exchange moves past
  untold_[in_abort_method()] = line;
  failures_[in_abort_method()] = line;
  failure_awaits_send_ = true;
}

void RunOutcome::method_said(const std::string& text, RunShown where) {
  if (where != shown_) return;  // nobody reads it there
  // "command 40: response code 3, Value was too high" is told by the method's "Value was too high".
  for (auto& untold : untold_)
    if (untold && !text.empty() && untold->ends_with(", " + text)) untold.reset();
}

void RunOutcome::tell_untold(int level) {
  if (untold_[level]) notices_.notice(*untold_[level]);
  untold_[level].reset();
}

bool WordsHeard::acknowledge(const host::WText& text) { return user_.acknowledge(text); }

bool WordsHeard::delay(std::int32_t seconds, const host::WText& text) { return user_.delay(seconds, text); }

std::optional<std::int32_t> WordsHeard::select(const host::WText& text, const std::vector<host::WText>& options) {
  return user_.select(text, options);
}

std::optional<host::Variant> WordsHeard::enter_value(const host::WText& text, const host::WText& variable,
                                                     const host::Variant& current, const host::WText& shown) {
  return user_.enter_value(text, variable, current, shown);
}

void WordsHeard::show(const host::WText& text) {
  outcome_.method_said(qirhart::utf8(text), RunShown::kWords);
  user_.show(text);
}

void RunOutcome::event(const runtime::Event& event) {
  if (const auto* started = std::get_if<runtime::MethodEvent>(&event)) {
    ++depth_;
    if (started->in_abort) {
      aborted_ = true;
      stop_.set_notes("still running abort method " + started->name + "; a third interrupt ends at once",
                      "ended before abort method " + started->name + " finished: the loop current may still be fixed");
    }
  } else if (const auto* ended = std::get_if<runtime::EndEvent>(&event)) {
    if (depth_-- == 2) {
      stop_.set_notes("stopping " + method_ + ": abort method " + ended->name + " has finished",
                      method_ + " ended at once after abort method " + ended->name);
    }
  } else if (const auto* abort = std::get_if<runtime::AbortEvent>(&event); abort && depth_ == 1) {
    aborted_ = true;
    aborted_by_user_ = aborted_by_user_ || abort->by == runtime::AbortedBy::kUser;
    aborted_by_method_ = aborted_by_method_ || abort->by == runtime::AbortedBy::kMethod;
  } else if (std::holds_alternative<runtime::SendEvent>(event)) {
    if (!failure_awaits_send_) moved_past();
    failure_awaits_send_ = false;
  } else if (const auto* select = std::get_if<runtime::SelectEvent>(&event); select && select->choice >= 0) {
    moved_past();
  } else if (const auto* input = std::get_if<runtime::InputEvent>(&event); input && input->value) {
    moved_past();
  } else if (const auto* response = std::get_if<runtime::ResponseStatusEvent>(&event)) {
    method_said(response->text, RunShown::kEvents);
  } else if (const auto* status = std::get_if<runtime::XmtrStatusEvent>(&event)) {
    method_said(status->text, RunShown::kEvents);
  }
}

void RunOutcome::moved_past() {
  tell_untold(in_abort_method());  // the closing line will not name it
  failures_[in_abort_method()].reset();
}

const std::string* RunOutcome::failure_left_standing() const {
  for (const auto& failure : failures_)
    if (failure) return &*failure;
  return nullptr;
}

int RunOutcome::finish(const AnswersEnd& answers) {
  // A failure the closing line names is told there; any other first.
  const bool ends_on_failure =
      !answers.script_error && !stop_.requested() && !answers.unattended_after && !aborted_by_user_;
  const std::string* standing = failure_left_standing();
  for (int level : {0, 1}) {
    const bool named = ends_on_failure && failures_[level] && standing == &*failures_[level];
    if (named && untold_[level] == *standing) untold_[level].reset();
    tell_untold(level);
  }
  if (answers.script_error) {
    end_ = RunEnd::kFailed;
    notices_.notice(say(Phrase::kScriptAborted, language_, {*answers.script_error, method_}));
    return 2;
  }
  if (stop_.requested()) {
    end_ = RunEnd::kCancelledByUser;
    notices_.notice(say(aborted_ ? Phrase::kInterruptedAborted : Phrase::kInterruptedAsItEnded, language_, {method_}));
    return stop_.exit_status();
  }
  if (answers.unattended_after) {
    end_ = RunEnd::kCancelledUnattended;
    notices_.notice(
        say(Phrase::kAbortedUnattended, language_, {method_, history::number_text(*answers.unattended_after)}));
    return 0;  // as a cancel: the abort methods ran
  }
  if (aborted_by_user_) {
    end_ = RunEnd::kCancelledByUser;
    notices_.notice(say(Phrase::kAbortedByUser, language_, {method_}) +
                    (answers.input_ended ? say(Phrase::kEndOfInput, language_) : ""));
    return 0;  // the user's choice, carried out: the abort methods ran
  }
  if (standing) {
    // A failure left by an abort method (the loop may still be fixed) outweighs the body's giving up.
    end_ = !failures_[1] && aborted_by_method_ ? RunEnd::kAbortedByMethod : RunEnd::kFailed;
    notices_.notice(
        say(aborted_ ? Phrase::kAbortedAfterFailure : Phrase::kEndedAfterFailure, language_, {method_, *standing}));
    return 1;
  }
  end_ = RunEnd::kCompleted;
  return 0;
}

}  // namespace qirhost
