// A failed exchange is told once, however the run is shown: by the method where its words or events are
// read, else by the closing line where the run ends on it, else by the host's notice once the run has moved
// past it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "qirhart/text.h"
#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirtest {
namespace {

// Says each word it is asked to show, in order, beside the notices.
class Words final : public qirhart::runtime::UserInterface {
 public:
  explicit Words(std::vector<std::string>& said) : said_(said) {}
  bool acknowledge(const host::WText&) override { return note("acknowledge"); }
  bool delay(std::int32_t, const host::WText&) override { return note("delay"); }
  std::optional<std::int32_t> select(const host::WText&, const std::vector<host::WText>&) override {
    note("select");
    return 0;
  }
  std::optional<host::Variant> enter_value(const host::WText&, const host::WText&, const host::Variant& current,
                                           const host::WText&) override {
    note("value");
    return current;
  }
  void show(const host::WText&) override { note("show"); }

 private:
  bool note(const std::string& word) {
    said_.push_back(word);
    return true;
  }
  std::vector<std::string>& said_;
};

class TellingNotices final : public qirhost::Notices {
 public:
  explicit TellingNotices(std::vector<std::string>& said) : said_(said) {}
  void notice(const std::string& text) override { said_.push_back("notice " + text); }

 private:
  std::vector<std::string>& said_;
};

struct Told {
  // The method's body has started.
  explicit Told(qirhost::RunShown shown) {
    outcome.shown_as(shown);
    outcome.event(qirhart::runtime::MethodEvent{"loop_test", false});
  }
  std::vector<std::string> said;
  TellingNotices notices{said};
  Words words{said};
  qirhost::StopFlag stop;
  qirhost::RunOutcome outcome{"loop_test", stop, notices};
  qirhost::WordsHeard user{words, outcome};

  // The failed exchange as the runtime tells it: the failure, then its own send event.
  void fails(const std::string& line, int command = 40) {
    outcome.exchange_failed(line);
    outcome.event(qirhart::runtime::SendEvent{command, std::nullopt});
  }
  // DisplayResponseStatus: the user is shown the text, the transcript gets its event.
  void response_shown(const std::string& text) {
    user.show(qirhart::wide(text));
    outcome.event(qirhart::runtime::ResponseStatusEvent{40, 3, text});
  }
  void chooses(int choice) {
    user.select(L"Choose", {L"4mA", L"End"});
    outcome.event(qirhart::runtime::SelectEvent{"Choose", {"4mA", "End"}, choice});
  }
  void sends() { outcome.event(qirhart::runtime::SendEvent{40, qirhart::runtime::ReplyStatus{0, 0}}); }
  void ends_by_method() { outcome.event(qirhart::runtime::AbortEvent{qirhart::runtime::AbortedBy::kMethod}); }
};

constexpr const char* kTooHigh = "command 40: response code 3, Value was too high";
constexpr const char* kNoAnswer = "command 40: no answer";
const std::string kEndsOnNoAnswer = "notice loop_test ended after a failed exchange: command 40: no answer";

struct ToldCase {
  const char* name;
  qirhost::RunShown shown;
  std::function<void(Told&)> run;
  std::vector<std::string> said;  // the user's words and the notices, in order, the closing line included
};

void PrintTo(const ToldCase& c, std::ostream* os) { *os << c.name; }

class FailureToldOnce : public ::testing::TestWithParam<ToldCase> {};

TEST_P(FailureToldOnce, ByTheMethodTheClosingLineOrANotice) {
  const ToldCase& c = GetParam();
  Told t(c.shown);
  c.run(t);
  t.outcome.finish(qirhost::AnswersEnd{});
  EXPECT_THAT(t.said, ::testing::ElementsAreArray(c.said));
}

using qirhost::RunShown;

INSTANTIATE_TEST_SUITE_P(
    Runs, FailureToldOnce,
    ::testing::Values(
        // The terminal and the page: the method's "Value was too high" tells it.
        ToldCase{"TheMethodsWordsTellIt",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails(kTooHigh);
                   t.response_shown("Value was too high");
                   t.chooses(1);
                   t.sends();
                 },
                 {"show", "select"}},
        // The transcript: its response_status event tells it; the user's words are nobody's there.
        ToldCase{"TheTranscriptsEventTellsIt",
                 RunShown::kEvents,
                 [](Told& t) {
                   t.fails(kTooHigh);
                   t.response_shown("Value was too high");
                   t.chooses(1);
                 },
                 {"show", "select"}},
        // A script of answers alone shows nothing of the method's: the notice tells it, once moved past.
        ToldCase{"AScriptAloneIsToldOnceMovedPast",
                 RunShown::kNothing,
                 [](Told& t) {
                   t.fails(kTooHigh);
                   t.response_shown("Value was too high");
                   t.chooses(1);
                   t.sends();
                 },
                 {"show", "select", std::string("notice ") + kTooHigh}},
        // Shown by the method later in the run (a reset's pause first): told then, not before the pause.
        ToldCase{"TheMethodMayTellItAfterOtherWords",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails("command 42: response code 16, Access restricted", 42);
                   t.user.delay(3, L"Reset in progress, please wait");
                   t.user.show(L"Access restricted");
                   t.ends_by_method();
                 },
                 {"delay", "show",
                  "notice loop_test aborted after a failed exchange: command 42: response code 16, Access restricted"}},
        // Nothing tells a silent device's failure before the closing line, which names it.
        ToldCase{"TheClosingLineTellsWhatTheRunEndsOn",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails(kNoAnswer);
                   t.user.acknowledge(L"NOTE-Loop may be returned to automatic control");
                 },
                 {"acknowledge", kEndsOnNoAnswer}},
        ToldCase{"TheClosingLineTellsItInATranscriptToo",
                 RunShown::kEvents,
                 [](Told& t) { t.fails(kNoAnswer); },
                 {kEndsOnNoAnswer}},
        // Moved past without a word of the method's: told before the run goes on.
        ToldCase{"AFailureMovedPastIsToldThen",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails(kNoAnswer);
                   t.chooses(0);
                   t.user.acknowledge(L"Fld dev output is fixed at 4.00 mA");
                 },
                 {"select", std::string("notice ") + kNoAnswer, "acknowledge"}},
        // A second failure moves past the first: each told once, the last by the closing line.
        ToldCase{"EachOfTwoFailuresOnce",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails(kNoAnswer);
                   t.fails(kTooHigh);
                 },
                 {std::string("notice ") + kNoAnswer,
                  std::string("notice loop_test ended after a failed exchange: ") + kTooHigh}},
        // The user's cancel ends the run, not the failure: told before the closing line.
        ToldCase{"BeforeTheCancelsClosingLine",
                 RunShown::kWords,
                 [](Told& t) {
                   t.fails(kNoAnswer);
                   t.outcome.event(qirhart::runtime::AbortEvent{qirhart::runtime::AbortedBy::kUser});
                 },
                 {std::string("notice ") + kNoAnswer, "notice loop_test aborted by the user"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirtest
