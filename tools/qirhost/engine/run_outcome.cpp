/*
 * Follows a method run through its events and failed exchanges, and settles how it ended and with
 * which exit status. Failures are kept in two slots, one for the method's body and one for its
 * abort methods, chosen by the nesting depth that start and end events maintain. Later successful
 * exchanges or user choices clear a slot, so what remains at finish() is what was left standing.
 * When failures are held back, WordsAfterFailures wraps the user interface so that a pending
 * failure is settled before each prompt or message.
 */
#include "tools/qirhost/engine/run_outcome.h"

#include <variant>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/history/sample_csv.h"

namespace qirhost {

namespace runtime = qirhart::runtime;

// The switch has no default, so a compiler can point out an enumerator added without a word;
// kFailed leaves it for the final return.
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
  // Uses the member method_, since the parameter has been moved from. event() replaces these notes
  // as abort methods start and end.
  stop_.set_notes("stopping " + method_ + ": the exchange on the line finishes, then its abort methods run",
                  method_ + " ended at once: the loop current may still be fixed");
}

void RunOutcome::exchange_failed(const std::string& line) {
  before_words();  // an earlier failure nothing has told yet
  if (hold_failures_)
    untold_ = line;
  else
    notices_.notice(line);
  // A newer failure replaces the older one in the same slot, so finish() reports the last.
  failures_[in_abort_method()] = line;
  failure_awaits_send_ = true;
}

void RunOutcome::before_words(const std::string* shown) {
  if (!untold_) return;
  // "command 40: response code 3, Value was too high" is told by the method's "Value was too high".
  const bool told_by_method = shown && !shown->empty() && untold_->ends_with(", " + *shown);
  // The comma and blank in the match tie it to the whole description: for a line ending in ",
  // Value was too high", the message "Value was too high" suppresses the notice, but "too high"
  // does not.
  if (!told_by_method) notices_.notice(*untold_);
  untold_.reset();
}

bool WordsAfterFailures::acknowledge(const host::WText& text) {
  // Prompts pass no text, so a held failure is always told before them; telling it first matters
  // because the prompt may wait for the user.
  outcome_.before_words();
  return user_.acknowledge(text);
}

bool WordsAfterFailures::delay(std::int32_t seconds, const host::WText& text) {
  outcome_.before_words();
  return user_.delay(seconds, text);
}

std::optional<std::int32_t> WordsAfterFailures::select(const host::WText& text,
                                                       const std::vector<host::WText>& options) {
  outcome_.before_words();
  return user_.select(text, options);
}

std::optional<host::Variant> WordsAfterFailures::enter_value(const host::WText& text, const host::WText& variable,
                                                             const host::Variant& current, const host::WText& shown) {
  outcome_.before_words();
  return user_.enter_value(text, variable, current, shown);
}

void WordsAfterFailures::show(const host::WText& text) {
  // Converted to UTF-8 to compare with the failure line. Of the user's words, only a shown message
  // can stand in for a held failure.
  const std::string shown = qirhart::utf8(text);
  outcome_.before_words(&shown);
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
    // Tests the depth before the decrement: 2 means an abort method has just ended and the body's
    // level 1 is current again. The body's own end tests 1 and leaves the notes alone.
    if (depth_-- == 2) {
      stop_.set_notes("stopping " + method_ + ": abort method " + ended->name + " has finished",
                      method_ + " ended at once after abort method " + ended->name);
    }
  } else if (const auto* abort = std::get_if<runtime::AbortEvent>(&event); abort && depth_ == 1) {
    // Counted only at depth 1, so an abort inside an abort method does not change who ended the
    // body. The flags stay set once raised.
    aborted_ = true;
    aborted_by_user_ = aborted_by_user_ || abort->by == runtime::AbortedBy::kUser;
    aborted_by_method_ = aborted_by_method_ || abort->by == runtime::AbortedBy::kMethod;
  } else if (std::holds_alternative<runtime::SendEvent>(event)) {
    // A failure is reported ahead of its own send event. When command 40 fails, its slot is filled
    // and the flag raised; its send event then only lowers the flag, and the next send without a
    // failure clears the slot.
    if (!failure_awaits_send_) failures_[in_abort_method()].reset();
    failure_awaits_send_ = false;
  } else if (const auto* select = std::get_if<runtime::SelectEvent>(&event); select && select->choice >= 0) {
    // A negative choice or an input without a value leaves the failure standing, since the user
    // has not moved past it.
    failures_[in_abort_method()].reset();
  } else if (const auto* input = std::get_if<runtime::InputEvent>(&event); input && input->value) {
    failures_[in_abort_method()].reset();
  }
}

// The order of the checks sets the precedence: a script error gives 2 even if a stop was also
// requested, and a cancel gives 0 even if a failure still stands.
int RunOutcome::finish(const AnswersEnd& answers) {
  before_words();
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
  for (const auto& failure : failures_) {
    // The body's slot comes first, so its failure is the one told when both are filled. With only
    // the body's filled and the method aborting itself, the end is kAbortedByMethod; with the
    // abort slot filled too, it is kFailed. Both return 1.
    if (!failure) continue;
    // A failure left by an abort method (the loop may still be fixed) outweighs the body's giving up.
    end_ = !failures_[1] && aborted_by_method_ ? RunEnd::kAbortedByMethod : RunEnd::kFailed;
    notices_.notice(
        say(aborted_ ? Phrase::kAbortedAfterFailure : Phrase::kEndedAfterFailure, language_, {method_, *failure}));
    return 1;
  }
  // A body that aborted itself with no failure standing also arrives here and counts as completed.
  end_ = RunEnd::kCompleted;
  return 0;
}

}  // namespace qirhost
