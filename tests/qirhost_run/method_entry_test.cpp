// A value entered at a method's prompt is checked as a written value is: a script's answer the variable
// does not accept is never sent; the run ends through the abort path (the loop is returned to normal) with
// the reason and exit status 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qirtest
