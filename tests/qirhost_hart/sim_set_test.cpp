// --sim-set names a value the simulated device has, in a form that value can hold; anything else is bad
// input (exit status 2) whichever subcommand it is given to, and nothing is read or run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace {

using qirtest::ProgramRun;
using qirtest::qirhost;
using ::testing::HasSubstr;

struct SimSetCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class SimSet : public ::testing::TestWithParam<SimSetCase> {};

TEST_P(SimSet, RefusesWhatTheDeviceCannotHold) {
  const ProgramRun run = qirhost(GetParam().args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimSet,
    ::testing::Values(SimSetCase{"UnknownName",
                                 {"read", "flow_value", "--sim-set", "flow_valve=3"},
                                 "the simulated device has no value named flow_valve"},
                      SimSetCase{"UnknownNameInARun",
                                 {"run", "loop_test", "--answer", "3", "--sim-set", "flow_valve=3"},
                                 "the simulated device has no value named flow_valve"},
                      // A code far beyond any integer the device keeps must not reach a conversion to one.
                      SimSetCase{"HugeCode",
                                 {"read", "flow_value", "--sim-set", "flow_units=1e300"},
                                 "is no whole number flow_units can hold"},
                      SimSetCase{"NegativeHugeCode",
                                 {"show", "--sim-set", "device_type=-1e12"},
                                 "is no whole number device_type can hold"},
                      // What the device computes would be overwritten at once: the message says what drives it.
                      SimSetCase{"ComputedFlow",
                                 {"read", "flow_value", "--sim-set", "flow_value=3"},
                                 "the simulated device computes flow_value from the simulated flow"},
                      SimSetCase{"ComputedStatus",
                                 {"run", "loop_test", "--answer", "3", "--sim-set", "device_status=16"},
                                 "computes device_status from the transmitter status bytes"}),
    [](const ::testing::TestParamInfo<SimSetCase>& info) { return info.param.name; });

}  // namespace
