// A method's value prompt through the workbench's API, as the page meets it: the range and unit the
// terminal's prompt shows, and an answer outside it refused in the terminal's words, asked again, and
// never sent to the device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/qirhost_ui/workbench_server.h"

namespace qirtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The loop test started through the API, with every event the pages get kept until the run has ended;
// its warning acknowledged and `choice` chosen: 0 is 4 mA, 2 asks for a value of AO1.
class WatchedLoopTest {
 public:
  WatchedLoopTest(const WorkbenchServer& server, const std::string& language, int choice) : server_(server) {
    listening_ = std::thread([this] {
      server_.client().Get("/api/events", [this](const char* data, size_t length) {
        stream_.append(data, length);
        return stream_.find("\"kind\":\"end\"") == std::string::npos;
      });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Json started = server_.post("/api/methods/start", {{"name", "loop_test"}, {"lang", language}});
    run_ = started.value("run", -1);
    prompt = prompt_of(server_, "acknowledge");
    answer(true);
    prompt = prompt_of(server_, "select", last_);
    answer(choice);
  }
  ~WatchedLoopTest() {
    if (listening_.joinable()) listening_.join();
  }

  // Answers the prompt waiting; the next one is waited for with next().
  int answer(const Json& given) {
    int status = 0;
    last_ = prompt.value("prompt", 0);
    server_.post("/api/methods/answer", {{"run", run_}, {"prompt", last_}, {"answer", given}}, &status);
    return status;
  }
  Json& next(const std::string& kind) { return prompt = prompt_of(server_, kind, last_); }
  void abort() { server_.post("/api/methods/abort", {{"run", run_}}); }
  // What the pages were told, once the run has ended.
  const std::string& told() {
    listening_.join();
    return stream_;
  }

  Json prompt;

 private:
  const WorkbenchServer& server_;
  std::thread listening_;
  std::string stream_;
  int run_ = -1;
  int last_ = 0;
};

struct ValuePromptCase {
  const char* name;
  std::vector<std::string> args;  // after `ui`
  std::string language;
  std::string typed;
  std::string label;  // in the run's language, as the terminal shows it
  std::string hint;
  double max;
  std::string refused;
};

void PrintTo(const ValuePromptCase& c, std::ostream* os) { *os << c.name; }

class PageValuePrompt : public ::testing::TestWithParam<ValuePromptCase> {};

// The loop test's "Other": the acknowledgement, then the third choice asks for AO1.
TEST_P(PageValuePrompt, ShowsTheLoopCurrentsRangeAndRefusesWhatIsOutsideIt) {
  const ValuePromptCase& c = GetParam();
  std::vector<std::string> args{"--no-audit"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  WorkbenchServer server(args);
  WatchedLoopTest run(server, c.language, 2);
  const Json& prompt = run.next("value");
  ASSERT_FALSE(prompt.is_null());
  EXPECT_EQ(prompt["label"], c.label);
  EXPECT_EQ(prompt["unit"], "mA");
  EXPECT_EQ(prompt["hint"], c.hint);
  EXPECT_EQ(prompt["range"], Json({{"min", 3.8}, {"max", c.max}}));
  EXPECT_EQ(run.answer(c.typed), 200);
  ASSERT_FALSE(run.next("value").is_null()) << "asked again";
  EXPECT_EQ(run.prompt["refused"], c.refused);

  run.abort();
  const std::string& stream = run.told();
  EXPECT_THAT(stream, HasSubstr("\"kind\":\"end\""));
  EXPECT_THAT(stream, Not(HasSubstr("\"event\":\"send\""))) << "nothing went to the device: " << stream;
  EXPECT_THAT(stream, Not(ContainsRegex("\"event\":\"input\"[^}]*\"value\":[0-9]"))) << "the entry was cancelled";
}

// The hints and refusals are the terminal's (tests/qirhost_run/prompt_test.cpp).
INSTANTIATE_TEST_SUITE_P(LoopTest, PageValuePrompt,
                         ::testing::Values(ValuePromptCase{"AboveTheLoopCurrent",
                                                           {},
                                                           "en",
                                                           "25",
                                                           "AO1",
                                                           "a number from 3.8 to 20.5 mA",
                                                           20.5,
                                                           "25 is out of range: 3.8 to 20.5 mA"},
                                           ValuePromptCase{"BelowTheLoopCurrent",
                                                           {},
                                                           "en",
                                                           "3.5",
                                                           "AO1",
                                                           "a number from 3.8 to 20.5 mA",
                                                           20.5,
                                                           "3.5 is out of range: 3.8 to 20.5 mA"},
                                           ValuePromptCase{"AboveTheWideSpan",
                                                           {"--sim-set", "current_range=1"},
                                                           "en",
                                                           "26",
                                                           "AO1",
                                                           "a number from 3.8 to 25 mA",
                                                           25,
                                                           "26 is out of range: 3.8 to 25 mA"},
                                           ValuePromptCase{"NotANumberInGerman",
                                                           {},
                                                           "de",
                                                           "vier",
                                                           "AA1",
                                                           "eine Zahl von 3.8 bis 20.5 mA",
                                                           20.5,
                                                           "\"vier\" ist keine Zahl"},
                                           ValuePromptCase{"AboveTheLoopCurrentInGerman",
                                                           {},
                                                           "de",
                                                           "25",
                                                           "AA1",
                                                           "eine Zahl von 3.8 bis 20.5 mA",
                                                           20.5,
                                                           "25 liegt außerhalb des Bereichs: 3.8 bis 20.5 mA"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device's refusal, which the method shows itself, is told once on the page too: the closing message
// says why the run ended, without the refusal again before it.
TEST(PageMethodRun, ARefusalIsToldOnce) {
  WorkbenchServer server({"--no-audit", "--sim-reply", "40=11"});
  WatchedLoopTest run(server, "en", 0);
  // return_to_normal's acknowledgement, after the method's words for the refusal
  ASSERT_FALSE(run.next("acknowledge").is_null());
  run.answer(true);
  const std::string& stream = run.told();
  EXPECT_THAT(stream, HasSubstr(R"({"kind":"message","text":"In multidrop mode","run":1})"));
  EXPECT_THAT(stream, HasSubstr(R"("message":"loop_test aborted after a failed exchange: command 40: response code )"
                                R"(11, In multidrop mode"})"))
      << stream;
}

}  // namespace
}  // namespace qirtest
