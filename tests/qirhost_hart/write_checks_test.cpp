// qirhost write as the field meets it: values the component does not accept never reach the device, a
// change of polling address is confirmed first, and the result reports only what the device confirmed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tools/qirhost/engine/checked_write.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// One command line of assignments that must be refused. The text in what becomes part of the
// GoogleTest name, so it has to be unique in the table and made of letters, digits or underscores.
struct BadValue {
  const char* what;
  std::vector<std::string> assignments;
  const char* refusal;  // how it begins
};

// The fixture keeps no state of its own; each case builds its own device session in the test body.
class RefusedBeforeSending : public ::testing::TestWithParam<BadValue> {};

// The checks the write subcommand makes before anything is sent, made in this process on the simulated device.
TEST_P(RefusedBeforeSending, NamesWhatTheVariableAccepts) {
  // Default device options select the simulated device. The session comes first because the three
  // objects after it are built from it or from its host, and as locals they are destroyed in
  // reverse order, before the session goes.
  qirhost::DeviceSession device(engine_options(), {}, "");
  qirhost::VariableAccess access(device);
  qirhart::SessionDefinitions shown_in(device.host(), "en");
  qirhost::ValueDisplay shown(device.host(), shown_in);
  // The check is called directly, so the text lacks the "qirhost: " that the program puts before
  // it; the exit status is left to the tests that run the whole program.
  const std::string refusal =
      refusal_of([&] { qirhost::checked_assignments(device, access, shown, GetParam().assignments); });
  // Only the beginning is compared, which lets a row stop early: the one for flow_units=7 lists
  // three accepted units and ends at a comma, whatever entries follow.
  EXPECT_THAT(refusal, StartsWith(GetParam().refusal));
}

// clang-format off
const BadValue kBadValues[] = {
    {"OneOfTwoTooLong", {"flow_damping_value=2.5", "tag=TOOLONGTAG12"}, "not written: tag holds at most 8 characters (12 given)"},
    {"TagTooLong", {"tag=THIS TAG IS FAR TOO LONG"}, "not written: tag holds at most 8 characters (24 given)"},
    {"NoSuchDay", {"date=2025-02-30"}, "not written: date must be a real date (2025-02-30 is none)"},
    {"NoLeapDay", {"date=2023-02-29"}, "not written: date must be a real date (2023-02-29 is none)"},
    {"NotANumber", {"flow_damping_value=nan"}, "not written: flow_damping_value needs a finite number"},
    {"Infinite", {"flow_damping_value=inf"}, "not written: flow_damping_value needs a finite number"},
    {"FarAboveTheMaximum", {"flow_damping_value=1e9"}, "not written: flow_damping_value must be between 0.01 and 100 s"},
    {"AboveTheMaximum", {"flow_damping_value=500"}, "not written: flow_damping_value must be between 0.01 and 100 s"},
    {"BelowTheMinimum", {"flow_damping_value=0.001"}, "not written: flow_damping_value must be between 0.01 and 100 s"},
    {"NoNumberAtAll", {"flow_damping_value=fast"}, "fast is no number for flow_damping_value"},
    {"ReadOnly", {"flow_value=3"}, "flow_value is read only"},
    {"NoEntry", {"flow_units=7"}, "not written: flow_units must be one of 24 \"L/s\", 17 \"L/min\", 138 \"L/h\","},
    {"BelowTheFrequencyRange", {"frequency_full_scale_value=1"}, "not written: frequency_full_scale_value must be between 2 and 10000 Hz"},
    {"AddressBeyond15", {"polling_address=16"}, "not written: polling_address must be between 0 and 15"},
    {"BeyondThreeBytes", {"final_assembly_number=16777216"}, "not written: final_assembly_number must be between 0 and 16777215"},
    {"FractionForAWholeNumber", {"final_assembly_number=2.5"}, "not written: final_assembly_number needs a whole number"},
    {"AboveAHundredPercent", {"display_contrast=1e3"}, "not written: display_contrast must be between 0 and 100 %"},
    {"CharacterPackedAsciiDoesNotCarry", {"tag=FT~1"}, "not written: tag holds only space, digits, capital letters"},
    {"UnknownName", {"flow_dampng=2"}, "the component has no variable named flow_dampng; did you mean flow_damping_value?"},
    {"Malformed", {"flow_damping_value"}, "malformed flow_damping_value (VAR=VALUE)"},
    // The limit is shown in the unit the device holds, or in the one the same command line sets.
    {"RangeInTheDevicesUnit", {"flow_range1_value=-5"}, "not written: flow_range1_value must be at least 0 Cum/h"},
    {"RangeInTheUnitOfTheSameLine", {"flow_range1_value=-5", "flow_units=17"}, "not written: flow_range1_value must be at least 0 L/min"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Values, RefusedBeforeSending, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.what); });

// The same refusal as in the table above, seen from outside: the program adds its name in front,
// exits with 2 and leaves standard output empty, so a script reading the results finds none.
TEST(Write, ARefusedValueIsBadInputAndNothingIsShown) {
  ProgramRun run = qirhost({"write", "flow_damping_value=1e9"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qirhost: not written: flow_damping_value must be between 0.01 and 100 s\n");
}

// The good value stands before the bad one on purpose. Were each assignment sent as soon as it was
// checked, damping would already be 2.50 s when the 12-character tag failed against its limit of
// 8. A served device is used because it can be read again afterwards.
TEST(Write, OneRefusedValueKeepsTheOthersFromTheDevice) {
  Served served(false);
  ProgramRun write = qirhost({"write", "flow_damping_value=2.5", "tag=TOOLONGTAG12", "--device", served.url});
  EXPECT_EQ(write.status, 2) << write.err;
  ProgramRun read = qirhost({"read", "flow_damping_value", "tag", "--device", served.url});
  ASSERT_EQ(read.status, 0) << read.err;
  // Both values are still the starting ones, so the refusal of the tag kept the damping from the
  // device as well.
  EXPECT_EQ(read.out, "PV Damp (flow_damping_value): 1.00 s\nTag (tag): FT-101\n");
}

// The range is named first on the command line but depends on the unit named second. Taken in the
// old unit, 500 would be 500 Cum/h, far above the sensor's upper limit of 120 Cum/h, and the write
// would fail.
TEST(Write, AUnitGoesBeforeTheValuesGivenInIt) {
  // 500 L/min (30 Cum/h): a range the sensor measures in the unit given, not in the device's Cum/h.
  ProgramRun write = qirhost({"write", "flow_range1_value=500", "flow_units=17"});
  ASSERT_EQ(write.status, 0) << write.err;
  // The result keeps the order of the command line, not the order of sending. Each side of the
  // arrow carries its own unit: 60 Cum/h was held before, 500 L/min is held now.
  EXPECT_EQ(write.out, "Range 1 (flow_range1_value): 60 Cum/h -> 500 L/min\nFlow Unit (flow_units): Cum/h (19) -> L/min (17)\n");
}

TEST(Write, PollingAddressOtherThanZeroNeedsConfirmingInAScript) {
  // Without --yes and without a terminal to ask at, the change is refused as bad input. The
  // message has to give both consequences, the parked loop current and the new address, as well as
  // the option that confirms.
  ProgramRun refused = qirhost({"write", "polling_address=3"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_THAT(refused.err, HasSubstr("loop current is parked at 4 mA"));
  EXPECT_THAT(refused.err, HasSubstr("answers only at address 3"));
  EXPECT_THAT(refused.err, HasSubstr("confirm it with --yes"));

  // The option replaces the question but not the warning, which still goes to standard error while
  // standard output carries the result alone.
  ProgramRun confirmed = qirhost({"write", "polling_address=3", "--yes"});
  EXPECT_EQ(confirmed.status, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "Poll addr (polling_address): 3\n");
  EXPECT_THAT(confirmed.err, HasSubstr("loop current is parked at 4 mA"));

  // Address 0 does not park the loop current, so it needs no confirmation, and standard error must
  // be entirely empty.
  ProgramRun back_to_zero = qirhost({"write", "polling_address=0"});
  EXPECT_EQ(back_to_zero.status, 0) << back_to_zero.err;
  EXPECT_EQ(back_to_zero.err, "");
}

// The engineer at a terminal answers the question; standard input is a pseudo-terminal.
ProgramRun write_at_a_terminal(const std::vector<std::string>& args, const std::string& typed) {
  // This opens the controlling side of a new pseudo-terminal, the engineer's keyboard. O_NOCTTY
  // keeps it from becoming the controlling terminal of the test process.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  // The other side can be opened only after grantpt and unlockpt have succeeded. When a step
  // fails, a default ProgramRun is returned and the caller's checks on the output fail.
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {};
  const int line = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  // The answer is typed before the program starts and waits in the terminal's input queue. It must
  // end in a newline, because a terminal in its usual line mode hands over input one whole line at
  // a time.
  if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return {};
  // The program gets the terminal side as its standard input, and that is what makes it ask
  // instead of refusing as it does in a script.
  ProgramRun run = run_program_with_input(qirhost_command(args), line);
  close(line);
  // The controlling side stays open until the program has finished; closing it earlier would hang
  // up the terminal while the program might still be reading from it.
  close(terminal);
  return run;
}

TEST(Write, PollingAddressIsConfirmedAtATerminal) {
  // An answer of n ends like the refusal in a script, with status 2 and no result. The question
  // itself appears on standard error, so it does not mix with results on standard output.
  ProgramRun declined = write_at_a_terminal({"write", "polling_address=3"}, "n\n");
  EXPECT_EQ(declined.status, 2) << declined.err;
  EXPECT_EQ(declined.out, "");
  EXPECT_THAT(declined.err, HasSubstr("Write polling_address 3? [y/N]"));

  ProgramRun confirmed = write_at_a_terminal({"write", "polling_address=3"}, "y\n");
  EXPECT_EQ(confirmed.status, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "Poll addr (polling_address): 3\n");
  EXPECT_THAT(confirmed.err, HasSubstr("loop current is parked at 4 mA"));
}

// One run and what it must report. An empty err matches whatever standard error holds, so rows
// that expect no particular message rely on absent to rule out a wrong one.
struct Outcome {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* out;     // standard output, whole
  const char* err;     // a part of standard error
  const char* absent;  // what standard error must not say (nullptr: nothing)
};

// The rows use the simulated device, with faults given as options inside args: the number before
// the equals sign is the command concerned, so 34=3 makes command 34 answer with code 3.
class WriteOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(WriteOutcome, ReportsWhatTheDeviceConfirmed) {
  const Outcome& o = GetParam();
  ProgramRun run = qirhost(o.args);
  EXPECT_EQ(run.status, o.status) << run.err;
  // Standard output is compared whole, so a value that was refused or left unanswered cannot slip
  // in as written. A run may fail in part: 2100 L/min is above the limit of 2000 L/min (120
  // Cum/h), yet the line for the unit, which the device did take, must still appear beside status
  // 1.
  EXPECT_EQ(run.out, o.out);
  EXPECT_THAT(run.err, HasSubstr(o.err));
  // A null pointer means there is nothing to rule out. The test is needed because HasSubstr builds
  // a string from its argument, which must not be null.
  if (o.absent) {
    EXPECT_THAT(run.err, Not(HasSubstr(o.absent)));
  }
}

// clang-format off
const Outcome kOutcomes[] = {
    {"FloatComesBackInItsOwnPrecision", {"write", "flow_damping_value=0.01"}, 0,
     "PV Damp (flow_damping_value): 1.00 s -> 0.01 s\n", "", "unconfirmed"},
    {"LowerCaseTagTravelsInCapitals", {"write", "tag=ft-7"}, 0, "Tag (tag): FT-101 -> FT-7\n", "", "unconfirmed"},
    {"DeviceKeepsTheOldValue", {"write", "flow_damping_value=2.5", "--sim-fault", "34=keep"}, 1,
     "PV Damp (flow_damping_value): 1.00 s -> 1.00 s\n",
     "flow_damping_value unconfirmed: asked 2.50 s, the device holds 1.00 s", nullptr},
    {"DeviceKeepsItsTag", {"write", "tag=FT-200", "--sim-fault", "18=keep"}, 1, "Tag (tag): FT-101 -> FT-101\n",
     "tag unconfirmed: asked FT-200, the device holds FT-101", nullptr},
    {"SetToNearestIsAWarning", {"write", "flow_damping_value=2.5", "--sim-reply", "34=8"}, 0,
     "PV Damp (flow_damping_value): 1.00 s -> 2.50 s\n",
     "the device set flow_damping_value to 2.50 s, the nearest value it takes (asked 2.50 s)", "unconfirmed"},
    {"NoAnswerTellsWhatTheDeviceNowHolds", {"write", "flow_damping_value=2.5", "--sim-silent", "34"}, 1, "",
     "no answer to command 34; the device now holds flow_damping_value 1.00 s", "not written"},
    {"RefusedIsNeverShownAsWritten", {"write", "flow_damping_value=2.5", "--sim-reply", "34=3"}, 1, "",
     "not written: flow_damping_value 2.50 s refused: command 34 answered 3 \"Value was too high\"", nullptr},
    {"RefusedWithTheGenericMeaning", {"write", "flow_damping_value=2.5", "--sim-reply", "34=16"}, 1, "",
     "refused: command 34 answered 16 \"Access restricted\"", nullptr},
    {"ShortWriteReplyIsAnError", {"write", "flow_damping_value=2.5", "--sim-fault", "34=short"}, 1, "",
     "command 34 answered 0 without all the data its reply carries (flow_damping_value missing); the device now "
     "holds flow_damping_value 2.50 s", nullptr},
    // What the device takes but an engineer hardly means is said, never refused by the host.
    {"CutoffAboveTheRangeIsWarned", {"write", "low_flow_cutoff=70"}, 0, "Lo flo cutoff (low_flow_cutoff): 0.3 Cum/h -> 70 Cum/h\n",
     "warning: the low-flow cut-off 70 is above the upper range value 60", nullptr},
    {"RangeAboveTheSensorIsWarnedAndRefusedByTheDevice", {"write", "flow_range1_value=150"}, 1, "",
     "warning: the upper range value 150 is above the sensor's upper limit 120", nullptr},
    {"SpanBelowTheMinimumIsWarned", {"write", "flow_range1_value=1"}, 1, "",
     "warning: the span 1 is below the sensor's minimum span 1.2", nullptr},
    {"TheSensorLimitInTheUnitWritten", {"write", "flow_units=17", "flow_range1_value=2100"}, 1,
     "Flow Unit (flow_units): Cum/h (19) -> L/min (17)\n", "warning: the upper range value 2100 is above the sensor's upper limit 2000",
     nullptr},
    {"ShortReadReplyIsAnError", {"read", "flow_damping_value", "--sim-fault", "15=short"}, 1, "",
     "flow_damping_value not read: command 15 answered 0 without all the data its reply carries", nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Device, WriteOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qirtest
