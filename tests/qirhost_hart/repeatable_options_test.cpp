// Options given many times take one value each: the names that follow them stay the command's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace {

using qirtest::ProgramRun;
using qirtest::qirhost;
using ::testing::HasSubstr;

TEST(RepeatableOptions, NeverTakeThePositionalArgumentsThatFollow) {
  ProgramRun read =
      qirhost({"read", "--sim-set", "tag=\"PUMP-7\"", "--sim-set", "descriptor=\"INLET\"", "tag", "descriptor"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("(tag): PUMP-7\n"));
  EXPECT_THAT(read.out, HasSubstr("(descriptor): INLET\n"));
}

TEST(RepeatableOptions, OneValueAfterTheMethodName) {
  ProgramRun run = qirhost({"run", "loop_test", "--answer", "3", "--sim-set", "flow_damping_value=2", "--transcript"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("{\"event\":\"end\",\"name\":\"loop_test\"}"));
}

}  // namespace
