// What the host tells the engineer about a method run beside the body's own prompts, and the exit status
// the run ends with. Everything goes to the notices (on the command line: standard error, so the transcript on
// standard output stays as scripts read it).
//
// - An exchange that failed (not sent, no answer, an error response code) is told once, in the first of
//   these ways: by the method itself, where its words are read (RunShown: the method shows "Value was too
//   high" for "command 40: response code 3, Value was too high", later in the run too); by the closing
//   line, where the run ends on it ("loop_test aborted after a failed exchange: ..."); else by a notice
//   as soon as the run has moved past it (the next exchange, the next choice or value), or before the
//   closing line of a run that ends otherwise.
// - The run ends with status 1 when the device failure that came last was left standing: the run's last
//   exchange failed and the user chose nothing after it, or an abort method's last exchange failed (the
//   loop may still be fixed). An abort method's success does not make up for the failure the method
//   aborted on. A body that ends through an abort otherwise ends with 0, whether the user cancelled a
//   prompt (said in the notices) or the body ended that way itself (the loop test's "End", a finished
//   trim: these methods end so that their abort methods return the loop to normal). A failure the user
//   moved past (a value too high, then another choice) does not decide the end.
// - An interrupt ends with its own status (130, 143) and a script answer that fits no prompt with 2, each
//   after the abort methods ran.
#pragma once

#include <optional>
#include <string>

#include "qirhart/runtime/events.h"
#include "qirhart/runtime/user_interface.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost {

// How a run ended, as the audit trail records it. A body that ended through its own abort protocol with no
// device failure left standing and no cancel completed: the loop test's "End" and every finished D/A trim
// end so, their abort methods taking the loop back to normal. An interrupt is the user's cancel; a script
// answer that fits no prompt is a failure of the run (its exit status, 2, tells it apart).
enum class RunEnd {
  kCompleted,
  kCancelledByUser,
  kAbortedByMethod,  // the body gave up through its abort protocol on a device failure left standing
  kFailed,           // any other failure left standing: no answer, an abort method's exchange, a bad script
  // A prompt waited with nobody watching the run (a script that started it and went away): cancelled, its
  // abort methods run.
  kCancelledUnattended,
};
const char* run_end_word(RunEnd end);

// Where the method's own words reach someone as the run goes.
enum class RunShown {
  kNothing,  // a script of answers alone: only the host's notices are read
  kWords,    // a person reads them: the terminal, the page
  kEvents,   // a program reads the transcript's events (`response_status` carries the response's text)
};

// How the engineer's answers ended, as the front end's user knows it after the body has run.
struct AnswersEnd {
  bool input_ended = false;                 // the terminal's input ended
  std::optional<std::string> script_error;  // a script answer that fitted no prompt, with why
  std::optional<double> unattended_after;   // the seconds a prompt waited unwatched before it was cancelled
};

class RunOutcome final : public qirhart::runtime::EventSink {
 public:
  // `language`: of the closing lines the engineer reads.
  RunOutcome(std::string method, StopSignal& stop, Notices& notices, std::string language = "en");

  // A failed exchange as the method runtime tells it ("command 40: no answer").
  void exchange_failed(const std::string& line);
  void shown_as(RunShown shown) { shown_ = shown; }
  // The method showed `text` as its words (the user's) or as an event (the transcript's): it tells a
  // failure where the run is shown that way.
  void method_said(const std::string& text, RunShown where);
  void event(const qirhart::runtime::Event& event) override;
  // Says why the method ended, when it did not end well, and answers the exit status.
  int finish(const AnswersEnd& answers);
  // After finish().
  RunEnd end() const { return end_; }

 private:
  int in_abort_method() const { return depth_ > 1 ? 1 : 0; }
  // The failure the closing line names, if the run ends on one now.
  const std::string* failure_left_standing() const;
  // Tells the failure of that level nothing has told yet.
  void tell_untold(int level);
  // The run went on past the failure of this level (body or abort method): it does not decide the end.
  void moved_past();

  std::string method_;
  StopSignal& stop_;
  Notices& notices_;
  std::string language_;
  int depth_ = 0;         // bodies running: 1 the method, 2 one of its abort methods
  bool aborted_ = false;  // the method's body ended through an abort
  bool aborted_by_user_ = false;
  bool aborted_by_method_ = false;  // the body called for its own abort
  RunEnd end_ = RunEnd::kCompleted;
  // The device failure left standing in the method's body ([0]) and in its abort methods ([1]).
  std::optional<std::string> failures_[2];
  bool failure_awaits_send_ = false;  // the next send event is the failed exchange itself

  RunShown shown_ = RunShown::kNothing;
  std::optional<std::string> untold_[2];  // failures neither the method nor a notice has told yet, as failures_
};

// The user of a run whose words a person reads: the outcome hears what the method shows.
class WordsHeard final : public qirhart::runtime::UserInterface {
 public:
  WordsHeard(qirhart::runtime::UserInterface& user, RunOutcome& outcome) : user_(user), outcome_(outcome) {}
  bool acknowledge(const host::WText& text) override;
  bool delay(std::int32_t seconds, const host::WText& text) override;
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override;
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override;
  void show(const host::WText& text) override;
  bool stop_requested() override { return user_.stop_requested(); }

 private:
  qirhart::runtime::UserInterface& user_;
  RunOutcome& outcome_;
};

}  // namespace qirhost
