// What the host tells the engineer about a method run beside the body's own prompts, and the exit status
// the run ends with. Everything goes to the notices (on the command line: standard error, so the transcript on
// standard output stays as scripts read it).
//
// - An exchange that failed (not sent, no answer, an error response code) is told at once, before the
//   method's next message: a method that does not look at the reply may go on to claim success.
// - The run ends with status 1 when the device failure that came last was left standing: the run's last
//   exchange failed and the user chose nothing after it, or an abort method's last exchange failed (the
//   loop may still be fixed). An abort method's success does not make up for the failure the method
//   aborted on. A body that ends through an abort otherwise ends with 0, whether the user cancelled a
//   prompt (said in the notices) or the body ended that way itself (the loop test's "End", a finished
//   trim: these methods end so that their abort methods return the loop to normal). A failure the user
//   moved past (a value too high, then another choice) does not decide the end.
// - An interrupt ends with its own status (130, 143) and a script answer that fits no prompt with 2, each
//   after the abort methods ran.
// - Where a person reads the method's words as they come (a terminal), a failed exchange waits for the
//   method's next word instead: a method that shows the response itself ("Value was too high") has told it,
//   and it is not told twice; any other word, or the end of the run, tells it first.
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
  // Failed exchanges wait for the method's next word to the engineer (before_words).
  void hold_failures() { hold_failures_ = true; }
  // Before the method's next word to the engineer: `shown`, a message it shows, when it is one.
  void before_words(const std::string* shown = nullptr);
  void event(const qirhart::runtime::Event& event) override;
  // Says why the method ended, when it did not end well, and answers the exit status.
  int finish(const AnswersEnd& answers);
  // After finish().
  RunEnd end() const { return end_; }

 private:
  int in_abort_method() const { return depth_ > 1 ? 1 : 0; }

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
  bool hold_failures_ = false;
  std::optional<std::string> untold_;  // a failure waiting for the method's next word
};

// The user of a run whose outcome holds failures: the outcome hears of each word before the user shows it.
class WordsAfterFailures final : public qirhart::runtime::UserInterface {
 public:
  WordsAfterFailures(qirhart::runtime::UserInterface& user, RunOutcome& outcome) : user_(user), outcome_(outcome) {}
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
