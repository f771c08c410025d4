// --sim-set names a value the simulated device has, in a form that value can hold; anything else is bad
// input (exit status 2) whichever subcommand it is given to, and nothing is read or run. The same holds
// for its other options (--sim-status, --sim-reply, --sim-delay), and all of them are for the simulated
// device only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/engine/device_session.h"

namespace {

using qirtest::ProgramRun;
using qirtest::qirhost;
using ::testing::HasSubstr;

struct SimSetCase {
  const char* name;
  std::vector<std::string> options;  // the subcommand's device options
  const char* message;
  bool method_run = false;  // the device as `run` connects it, its faults armed after the upload
};

class SimSet : public ::testing::TestWithParam<SimSetCase> {};

// The options parsed and the device set up as the subcommands do it, in this process.
TEST_P(SimSet, RefusesWhatTheDeviceCannotHold) {
  const SimSetCase& c = GetParam();
  CLI::App command;
  qirhost::DeviceOptions device;
  std::vector<std::string> delays;
  qirhost::add_device_options(command, device);
  qirhost::add_delay_option(command, delays);
  std::vector<std::string> args(c.options.rbegin(), c.options.rend());  // CLI11 takes them last first
  command.parse(args);
  const std::string refusal = qirtest::refusal_of([&] {
    if (c.method_run) {
      qirhost::DeviceSession(qirtest::engine_options(), device, "", {}, qirhost::SessionNeeds::method_run()).arm_faults();
    } else {
      qirhost::DeviceSession session(qirtest::engine_options(), device, "", delays);
    }
  });
  EXPECT_THAT(refusal, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimSet,
    ::testing::Values(
        SimSetCase{"UnknownName",
                   {"--sim-set", "flow_valve=3"},
                   "the simulated device has no value named flow_valve (in \"flow_valve=3\")"},
        SimSetCase{"UnknownNameInARun",
                   {"--sim-set", "flow_valve=3"},
                   "the simulated device has no value named flow_valve",
                   true},
        // A code far beyond any integer the device keeps must not reach a conversion to one.
        SimSetCase{"HugeCode", {"--sim-set", "flow_units=1e300"}, "is no whole number flow_units can hold"},
        SimSetCase{"NegativeHugeCode", {"--sim-set", "device_type=-1e12"}, "is no whole number device_type can hold"},
        SimSetCase{
            "CodeBeyondItsByte", {"--sim-set", "flow_units=300"}, "is no whole number flow_units can hold (0 to 255)"},
        SimSetCase{"FractionForAWholeNumber",
                   {"--sim-set", "polling_address=2.5"},
                   "is no whole number polling_address can hold"},
        // What the device computes would be overwritten at once: the message says what drives it.
        SimSetCase{"ComputedFlow",
                   {"--sim-set", "flow_value=3"},
                   "the simulated device computes flow_value from the simulated flow"},
        SimSetCase{"ComputedStatus",
                   {"--sim-set", "device_status=16"},
                   "computes device_status from the transmitter status bytes",
                   true},
        SimSetCase{"ComputedStatusNamesTheWayToForceBits",
                   {"--sim-set", "device_status=16"},
                   "--sim-status device_status=BITS"},
        // Forced status bits: a status byte of the device, and bits that fit one byte.
        SimSetCase{"StatusOfNoStatusByte", {"--sim-status", "flow_units=1"}, "no status byte named flow_units"},
        SimSetCase{
            "StatusBeyondAByte", {"--sim-status", "device_status=0x100"}, "a number of 0 to 255, or 0x00 to 0xFF"},
        SimSetCase{"StatusNotANumber",
                   {"--sim-status", "xmtr_specific_status_1=on"},
                   "bad device option \"xmtr_specific_status_1=on\""},
        SimSetCase{"StatusWithoutBits", {"--sim-status", "device_status"}, "(NAME=BITS)"},
        SimSetCase{"StatusOfAnotherDevice",
                   {"--device", "hart-ip://127.0.0.1:1", "--sim-status", "device_status=1"},
                   "for the simulated device only"},
        SimSetCase{"FaultsForAnotherDeviceInARun",
                   {"--device", "hart-ip://127.0.0.1:1", "--sim-silent", "40"},
                   "for the simulated device only",
                   true},
        // Faults, armed before the first exchange (after the upload, in a run).
        SimSetCase{
            "DelayNotANumber", {"--sim-delay", "1=soon"}, "bad device option \"1=soon\" (delay of 0 to 60000 ms)"},
        SimSetCase{"ReplyWithoutItsCodes", {"--sim-reply", "40"}, "bad device option \"40\"", true}),
    [](const ::testing::TestParamInfo<SimSetCase>& info) { return info.param.name; });

// The program's status and whole message for a refused device option, whichever subcommand gets it.
TEST(SimSetProgram, RefusalIsBadInputAndNothingRuns) {
  for (const auto& args :
       {std::vector<std::string>{"read", "flow_value", "--sim-set", "flow_valve=3"},
        std::vector<std::string>{"run", "loop_test", "--answer", "3", "--sim-set", "flow_valve=3"}}) {
    const ProgramRun run = qirhost(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, "qirhost: the simulated device has no value named flow_valve (in \"flow_valve=3\")\n")
        << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
}

}  // namespace
