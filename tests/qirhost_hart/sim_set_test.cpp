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
    ::testing::Values(
        SimSetCase{"UnknownName",
                   {"read", "flow_value", "--sim-set", "flow_valve=3"},
                   "the simulated device has no value named flow_valve"},
        SimSetCase{"UnknownNameInARun",
                   {"run", "loop_test", "--answer", "3", "--sim-set", "flow_valve=3"},
                   "the simulated device has no value named flow_valve"},
        // A code far beyond any integer the device keeps must not reach a conversion to one.
        SimSetCase{"HugeCode",
                   {"read", "flow_value", "--sim-set", "flow_units=1e300"},
                   "is no whole number flow_units can hold"},
        SimSetCase{
            "NegativeHugeCode", {"show", "--sim-set", "device_type=-1e12"}, "is no whole number device_type can hold"},
        SimSetCase{"CodeBeyondItsByte",
                   {"read", "flow_value", "--sim-set", "flow_units=300"},
                   "is no whole number flow_units can hold (0 to 255)"},
        SimSetCase{"FractionForAWholeNumber",
                   {"read", "flow_value", "--sim-set", "polling_address=2.5"},
                   "is no whole number polling_address can hold"},
        // What the device computes would be overwritten at once: the message says what drives it.
        SimSetCase{"ComputedFlow",
                   {"read", "flow_value", "--sim-set", "flow_value=3"},
                   "the simulated device computes flow_value from the simulated flow"},
        SimSetCase{"ComputedStatus",
                   {"run", "loop_test", "--answer", "3", "--sim-set", "device_status=16"},
                   "computes device_status from the transmitter status bytes"},
        SimSetCase{"ComputedStatusNamesTheWayToForceBits",
                   {"read", "device_status", "--sim-set", "device_status=16"},
                   "--sim-status device_status=BITS"},
        // Forced status bits: a status byte of the device, and bits that fit one byte.
        SimSetCase{"StatusOfNoStatusByte",
                   {"read", "flow_value", "--sim-status", "flow_units=1"},
                   "no status byte named flow_units"},
        SimSetCase{"StatusBeyondAByte",
                   {"read", "flow_value", "--sim-status", "device_status=0x100"},
                   "a number of 0 to 255, or 0x00 to 0xFF"},
        SimSetCase{"StatusNotANumber",
                   {"show", "--sim-status", "xmtr_specific_status_1=on"},
                   "bad device option \"xmtr_specific_status_1=on\""},
        SimSetCase{"StatusWithoutBits", {"read", "flow_value", "--sim-status", "device_status"}, "(NAME=BITS)"},
        SimSetCase{"StatusOfAnotherDevice",
                   {"read", "flow_value", "--device", "hart-ip://127.0.0.1:1", "--sim-status", "device_status=1"},
                   "for the simulated device only"}),
    [](const ::testing::TestParamInfo<SimSetCase>& info) { return info.param.name; });

}  // namespace
