// A refusal shows what the response code means: the command's own text where it has one, else the meaning
// every HART device gives the code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace {

using qirtest::ProgramRun;
using qirtest::qirhost;
using ::testing::HasSubstr;

TEST(ResponseMeaning, ACodeTheCommandDoesNotDescribeGetsItsGenericMeaning) {
  const ProgramRun busy = qirhost({"read", "flow_value", "--sim-reply", "1=32"});
  EXPECT_EQ(busy.status, 1) << busy.err;
  EXPECT_THAT(busy.err, HasSubstr("command 1 answered 32 \"Busy\""));
  const ProgramRun missing = qirhost({"read", "flow_value", "--sim-reply", "1=64"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_THAT(missing.err, HasSubstr("command 1 answered 64 \"Command not implemented\""));
}

TEST(ResponseMeaning, TheCommandsOwnTextComesFirst) {
  const ProgramRun run = qirhost({"read", "flow_value", "--sim-reply", "1=6"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("command 1 answered 6 \"Field device specific error\""));
}

}  // namespace
