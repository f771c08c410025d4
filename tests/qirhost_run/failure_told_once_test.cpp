// A failed exchange is told once: where a person reads the method's words as they come, the host's notice
// waits for the method's next word, and a method that shows the response itself has told it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
  std::vector<std::string> said;
  TellingNotices notices{said};
  Words words{said};
  qirhost::StopFlag stop;
  qirhost::RunOutcome outcome{"loop_test", stop, notices};
  qirhost::WordsAfterFailures user{words, outcome};
};

constexpr const char* kTooHigh = "command 40: response code 3, Value was too high";

TEST(FailureToldOnce, TheMethodsOwnWordsForTheResponseTellIt) {
  Told t;
  t.outcome.hold_failures();
  t.outcome.exchange_failed(kTooHigh);
  EXPECT_THAT(t.said, IsEmpty()) << "held for the method's next word";
  t.user.show(L"Value was too high");
  t.user.select(L"Choose", {L"4mA", L"End"});
  EXPECT_THAT(t.said, ElementsAre("show", "select"));
}

TEST(FailureToldOnce, AnyOtherWordIsPrecededByTheNotice) {
  Told t;
  t.outcome.hold_failures();
  t.outcome.exchange_failed("command 40: no answer");
  t.user.acknowledge(L"Fld dev output is fixed at 20.00 mA");
  EXPECT_THAT(t.said, ElementsAre("notice command 40: no answer", "acknowledge"));
}

TEST(FailureToldOnce, TheEndOfTheRunTellsWhatIsLeft) {
  Told t;
  t.outcome.hold_failures();
  t.outcome.exchange_failed(kTooHigh);
  EXPECT_EQ(t.outcome.finish(qirhost::AnswersEnd{}), 1);
  ASSERT_GE(t.said.size(), 1u);
  EXPECT_EQ(t.said.front(), std::string("notice ") + kTooHigh);
}

TEST(FailureToldOnce, AScriptedRunIsToldAtOnce) {
  Told t;  // no hold: the transcript carries the method's words, standard error the host's
  t.outcome.exchange_failed(kTooHigh);
  EXPECT_THAT(t.said, ElementsAre(std::string("notice ") + kTooHigh));
  t.user.show(L"Value was too high");
  EXPECT_THAT(t.said, ElementsAre(std::string("notice ") + kTooHigh, "show"));
}

}  // namespace
}  // namespace qirtest
