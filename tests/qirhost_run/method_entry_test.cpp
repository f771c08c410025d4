// A value entered at a method's prompt is checked as a written value is: a script's answer the variable
// does not accept is never sent; the run ends through the abort path (the loop is returned to normal) with
// the reason and exit status 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(MethodEntry, AnAnswerTheVariableRefusesEndsTheRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"1e39", "flow_analog_value must be a number a single float holds"},
      {"\"4 mA\"", "flow_analog_value needs a number"},
  };
  for (const auto& [answer, reason] : cases) {
    ProgramRun run = qirhost({"run", "dac_trim", "--answer", answer, "--transcript"});
    EXPECT_EQ(run.status, 2) << answer << run.err;
    EXPECT_THAT(run.err, HasSubstr(reason)) << answer;
    EXPECT_THAT(run.out, HasSubstr("\"event\":\"input\",\"text\":\"Enter meter value\",\"variable\":"
                                   "\"flow_analog_value\",\"value\":null"))
        << answer;
    EXPECT_THAT(run.out, Not(HasSubstr("\"command\":45"))) << answer;  // no trim with the refused reading
    EXPECT_THAT(run.out, HasSubstr("{\"event\":\"method\",\"name\":\"leave_fixed_current_mode\",\"in_abort\":true}"))
        << answer;
  }
}

// The loop current a script asks for is held to the levels the output can give, as the terminal's prompt
// holds it: 25 mA is refused before command 40 carries it, and the loop is returned to normal.
TEST(MethodEntry, AScriptedLevelOutsideTheOutputsLevelsEndsTheRun) {
  ProgramRun run = qirhost({"run", "loop_test", "--answer", "2", "--answer", "25", "--transcript"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("25 is out of range: 3.8 to 20.5 mA; loop_test aborted, its abort methods ran"));
  EXPECT_THAT(run.out, HasSubstr("\"variable\":\"flow_analog_value\",\"value\":null"));
  EXPECT_THAT(run.out, Not(HasSubstr("\"command\":40")));
  EXPECT_THAT(run.out, HasSubstr("{\"event\":\"method\",\"name\":\"return_to_normal\",\"in_abort\":true}"));

  // With the loop fixed at 12 mA first, the refused 25 mA sends nothing: the next command 40 is the abort
  // method's, which returns the loop to normal.
  ProgramRun fixed = qirhost(
      {"run", "loop_test", "--answer", "2", "--answer", "12", "--answer", "2", "--answer", "25", "--transcript"});
  EXPECT_EQ(fixed.status, 2) << fixed.err;
  const std::string& out = fixed.out;
  const auto refused = out.find("\"variable\":\"flow_analog_value\",\"value\":null");
  const auto leaving = out.find("{\"event\":\"method\",\"name\":\"leave_fixed_current_mode\",\"in_abort\":true}");
  ASSERT_NE(refused, std::string::npos) << out;
  ASSERT_NE(leaving, std::string::npos) << out;
  const auto next_send = out.find("\"command\":40", refused);
  EXPECT_GT(next_send, leaving) << out;

  // Without the transcript the run ends the same way.
  ProgramRun quiet = qirhost({"run", "loop_test", "--answer", "2", "--answer", "25"});
  EXPECT_EQ(quiet.status, 2) << quiet.err;
  EXPECT_THAT(quiet.err, HasSubstr("25 is out of range: 3.8 to 20.5 mA"));
}

// The D/A trim's entries are the reference meter's readings, which may lie anywhere: a script's 3.5 is taken
// and sent with the trim.
TEST(MethodEntry, AScriptedReadingOutsideTheLevelsIsTaken) {
  ProgramRun run = qirhost({"run", "dac_trim", "--answer", "3.5", "--transcript"});
  EXPECT_THAT(run.out, HasSubstr("\"command\":45")) << run.err;
  EXPECT_THAT(run.err, Not(HasSubstr("out of range")));
  EXPECT_THAT(run.out, HasSubstr("\"variable\":\"flow_analog_value\",\"value\":3.5"));
}

}  // namespace
}  // namespace qirtest
