// The engineer answering a method run's prompts at the terminal, as the real `qirhost run` meets him: the
// answers come on its standard input, and each refused answer is asked again with the reason, in the
// run's language, the variable shown by its label with its unit and the device's value as the default.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// `qirhost run` with `typed` on its standard input, as an engineer would type it.
ProgramRun run_typing(const std::vector<std::string>& args, const std::string& typed) {
  TempFolder folder;
  const auto file = folder.path() / "typed";
  std::ofstream(file) << typed;
  const int in = open(file.c_str(), O_RDONLY);
  ProgramRun run = run_program_with_input(qirhost_command(args), in);
  close(in);
  return run;
}

struct BadAnswerCase {
  const char* name;
  std::vector<std::string> args;
  std::string typed;  // the input ends after it: the prompt still open is cancelled
  std::string told;
};

class BadAnswers : public ::testing::TestWithParam<BadAnswerCase> {};

TEST_P(BadAnswers, AreAskedAgainWithTheReason) {
  const BadAnswerCase& c = GetParam();
  const ProgramRun run = run_typing(c.args, c.typed);
  EXPECT_THAT(run.out, HasSubstr(c.told)) << run.out << run.err;
  // The run still ends as the engineer left it: cancelled through its abort methods.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("loop_test")) << run.err;
}

// loop_test: an acknowledgement, then the choice 4mA, 20mA, Other (a value of AO1, in mA) or End.
INSTANTIATE_TEST_SUITE_P(
    Run, BadAnswers,
    ::testing::Values(
        BadAnswerCase{"ChoiceNotANumber", {"run", "loop_test"}, "\nfour\n", "\"four\" is not a whole number\n"},
        BadAnswerCase{"ChoiceNotOffered", {"run", "loop_test"}, "\n7\n", "7 is not one of the choices (0-3)\n"},
        BadAnswerCase{"ChoiceNegative", {"run", "loop_test"}, "\n-1\n", "-1 is not one of the choices (0-3)\n"},
        BadAnswerCase{"ValueNotANumber", {"run", "loop_test"}, "\n2\nfour\n", "\"four\" is not a number; again: "},
        BadAnswerCase{"ValueQuotedText", {"run", "loop_test"}, "\n2\n\"4\"\n", "\"\"4\"\" is not a number; again: "},
        BadAnswerCase{
            "ChoiceInGerman", {"run", "loop_test", "--lang", "de"}, "\n9\n", "9 ist keine der Auswahlen (0-3)\n"},
        BadAnswerCase{"ValueInGerman",
                      {"run", "loop_test", "--lang", "de"},
                      "\n2\nvier\n",
                      "\"vier\" ist keine Zahl; bitte erneut: "},
        // The loop current the device can give: the device's 25 mA is refused before anything is sent.
        BadAnswerCase{"ValueAboveTheLoopCurrent",
                      {"run", "loop_test"},
                      "\n2\n25\n",
                      "25 is out of range: 3.8 to 20.5 mA; again: "},
        BadAnswerCase{"ValueAboveTheLoopCurrentOfTheWideSpan",
                      {"run", "loop_test", "--sim-set", "current_range=1"},
                      "\n2\n26\n",
                      "26 is out of range: 3.8 to 25 mA; again: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The analog value the simulated device holds: what the prompt offers.
const char* const kHeld = "[0-9]+\\.[0-9][0-9]";

TEST(ValuePrompt, ShowsTheLabelUnitAndTheDevicesValue) {
  const ProgramRun run = run_typing({"run", "loop_test"}, "\n2\n");
  EXPECT_THAT(run.out,
              ContainsRegex(std::string("\nAO1 \\[") + kHeld + " mA\\] \\(a number from 3.8 to 20.5 mA; empty keeps " +
                            kHeld + " mA, end of input aborts\\): "))
      << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr("flow_analog_value"))) << "the label, not the name";
}

TEST(ValuePrompt, InGermanTheHostsWordsAreGerman) {
  const ProgramRun run = run_typing({"run", "loop_test", "--lang", "de"}, "\n2\n");
  EXPECT_THAT(run.out, HasSubstr("[Eingabe] weiter, [a] abbrechen: ")) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Auswahl (0-3, a bricht ab): "));
  EXPECT_THAT(run.out, ContainsRegex(std::string("\\(eine Zahl von 3.8 bis 20.5 mA; leer beh") + "[^ ]+ " + kHeld +
                                     " mA, Ende der Eingabe bricht ab\\): "));
  EXPECT_THAT(run.err, HasSubstr("loop_test vom Benutzer abgebrochen (Ende der Eingabe)"));
}

// 5 mA is refused (too low for the device); the next value prompt offers what the device holds, not 5.
TEST(ValuePrompt, OffersTheDevicesValueNeverARefusedOne) {
  const ProgramRun run = run_typing({"run", "loop_test", "--sim-reply", "40=4"}, "\n2\n5\n2\n");
  const std::string prompt = "\nAO1 [";
  const auto first = run.out.find(prompt);
  ASSERT_NE(first, std::string::npos) << run.out;
  const auto second = run.out.find(prompt, first + prompt.size());
  ASSERT_NE(second, std::string::npos) << run.out;
  const std::string offered = run.out.substr(first, run.out.find(']', first) - first);
  EXPECT_EQ(run.out.substr(second, offered.size()), offered) << run.out;
  EXPECT_THAT(offered, Not(HasSubstr("[5"))) << run.out;
  // The method tells the refusal itself; the host does not tell it again.
  EXPECT_THAT(run.out, HasSubstr("Value was too low\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("response code 4")));
}

// The multidrop device's refusal, which the method shows itself, is told once; the run's last line says why
// it ended.
TEST(ValuePrompt, ARefusalIsToldOnce) {
  const ProgramRun refused = run_typing({"run", "loop_test", "--sim-reply", "40=11"}, "\n0\n");
  EXPECT_THAT(refused.out, HasSubstr("In multidrop mode\n")) << refused.out;
  EXPECT_THAT(refused.err, Not(HasSubstr("qirhost: command 40:"))) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("loop_test aborted after a failed exchange: command 40: response code 11"));
}

}  // namespace
}  // namespace qirtest
