// Scripted method runs against the simulated device, with forced response codes and a silent device:
// which prompts the user sees, what is sent and answered, which response texts are shown and which abort
// methods run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using Story = std::vector<std::string>;

// Joins two stories into one expected transcript, and the operands must be whole Story objects
// because a bare braced list cannot stand beside a plus sign. Since std::vector has no plus of its
// own, this overload has to be declared ahead of the constants and cases that use it. Example:
// kLoopStart (2 lines) + Story{kChoose + "3", "abort by method"} (2) + kReturnToNormal (3) +
// Story{"end loop_test"} (1) gives 8 lines. The inner kChoose + "3" is ordinary string
// concatenation, not this operator.
Story operator+(Story a, const Story& b) {
  // The left operand was taken by value, so the shared constants stay unchanged, and even a story
  // added to itself is fine: b's iterators point into another vector and survive a reallocation of
  // a.
  a.insert(a.end(), b.begin(), b.end());
  // A by-value parameter is moved out on return, so a long chain of additions does not copy the
  // accumulated lines at each step.
  return a;
}

// Texts as the user reads them in English.
const std::string kWarnLoop = "acknowledge WARN-Loop should be removed from automatic control";
// Only a prefix: each case appends the choice that was made. In these stories 0 leads to 4.0 mA, 1
// to 20.0 mA, 2 to a prompt for another value and 3 to the end of the test, while a cancel at this
// prompt is told as -1.
const std::string kChoose = "select Choose analog output level -> ";
// Stands between the response text and "abort by method" when a code such as 11 or 16 ends the
// method. It is absent when the device does not answer at all, and after codes that let the user
// try again, such as 3 for command 40 or 4 for command 45. The number after "delay" is part of the
// compared text, so a changed delay fails the case.
const std::string kAbortingDueToError = "delay 2 Aborting method due to last error";
// Told before every send of command 40 inside leave_fixed_current_mode, not once per method, so a
// story with three refused tries carries this line three times.
const std::string kReturning = "delay 3 Returning fld dev to original output";
// The closing prompt of return_to_normal, and of leave_fixed_current_mode once command 40 has been
// accepted. The two constants below are built from it, and objects in one file are initialized in
// order of definition, so it must stay above them.
const std::string kLoopMayReturn = "acknowledge NOTE-Loop may be returned to automatic control";
// Takes the place of kLoopMayReturn when the third try to leave fixed current is refused too, so a
// story holds one of the two for that method, not both.
const std::string kMayStillBeFixed = "acknowledge WARN-Fld dev output may still be fixed. Check loop";
// Second prompt of dac_trim. Prompts are counted from 1 for --cancel-at: the loop warning is 1,
// this one 2, the 4 mA notice 3 and the first meter reading 4, which is why the cancel case for
// the reading passes 4. Adding or removing a prompt before the reading shifts that number.
const std::string kConnectMeter = "acknowledge Connect reference meter";
// Acknowledged before the variable is assigned and command 40 is sent, so the user hears of the
// new current before the output moves.
const std::string kSetting4 = "acknowledge Setting fld dev output to 4mA";
// Reached only after the user has answered 0 to the 4 mA comparison; an answer of 1 stays at 4 mA
// and asks for another reading.
const std::string kSetting20 = "acknowledge Setting fld dev output to 20mA";
// The appended answer steers the trim: 0 goes on to 20 mA, 1 asks for a new reading and sends
// command 45 again. The text reads 4.00 even after a reading of 4.01, and the stories have
// flow_analog_value set back to 4.0 before this question is put.
const std::string kEqual4 = "select Fld dev output 4.00 mA equal to reference meter? -> ";
// The counterpart for command 46. Here 0 finishes the trim, which then ends through "abort by
// method" and the leaving of fixed current; 1 repeats the reading, as with 20.03 followed by
// 20.01.
const std::string kEqual20 = "select Fld dev output 20.00 mA equal to reference meter? -> ";
// First prompt of flow_master_reset, so --cancel-at 1 lands here. Unlike a cancel at the first
// prompt of loop_test, this one already runs return_to_normal. The double space inside the text is
// compared literally.
const std::string kAboutToReset =
    "acknowledge About to reset the slave device  NOTE-Loop should be removed from automatic control";
// Follows command 42 whatever its response code: in the refused case it comes after "send 42
// rc=16" and before the response text, so the delay is over before the refusal is shown.
const std::string kResetInProgress = "delay 3 Reset in progress, please wait";

// The abort methods as they run after an abort.
const Story kReturnToNormal = {"method return_to_normal (abort)", kLoopMayReturn, "end return_to_normal"};
// Expected once command 40 has been accepted before the abort; a run that never fixed the current
// gets kReturnToNormal instead. It covers only the path where the first try to leave is accepted.
// With --sim-reply 40=0,16 the first send gets 0, the second 16, and the send in here is past the
// end of the list and gets 0 again. A case where leaving is refused has to spell its lines out.
const Story kLeaveFixedCurrent = {"method leave_fixed_current_mode (abort)",
                                  "assign flow_analog_value = 0.0",
                                  kReturning,
                                  "send 40 rc=0",
                                  kLoopMayReturn,
                                  "end leave_fixed_current_mode"};

// One scripted run and what it must produce. The cases fill it by position in braces, so
// reordering the fields would break them. The last two have defaults and may be left out, but a
// case that gives told must also write status, even when it is 0.
struct RunCase {
  // Becomes the last part of the test's name through the lambda at each instantiation, so it must
  // be unique within that instantiation and free of spaces and punctuation such as hyphens.
  std::string name;
  // The method name comes first, then its options. Each --answer is consumed in turn by a prompt
  // that asks for a choice or a value; acknowledgements and delays take none. Codes in --sim-reply
  // are used up one per send of that command, after which the device answers 0: 45=4 refuses the
  // first reading and accepts the second.
  std::vector<std::string> args;  // after "run"
  // The complete transcript in order, including the lines of abort methods, which run before the
  // closing "end" line of the method that was started.
  Story story;
  // 2 means a scripted answer could not be used. 0 also covers a cancel by the user and a refusal
  // that was overcome: with 40=7,0 the second try succeeds and the run ends with 0.
  int status = 0;    // 1: a failed exchange was left standing
  // Left empty, it means that standard error is not compared with an expected text, not that it
  // must be empty.
  std::string told{};  // what standard error tells beside the transcript, when the case says
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
// Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Holds no state, as each case is one separate call of qirhost. The five instantiations below
// share it, and their prefixes keep the full names apart, so the same case name may appear under
// two of them, as CancelAtTheWarning... nearly does.
class MethodRunTest : public ::testing::TestWithParam<RunCase> {};

// Runs once per RunCase. The checks are EXPECT rather than ASSERT, so a wrong exit status still
// lets the story and the messages be compared, which usually shows where the run went another way.
TEST_P(MethodRunTest, TellsTheStoryOfTheRun) {
  // The subcommand has to come before the method name, so the vector starts with it and the case's
  // own arguments follow.
  std::vector<std::string> args = {"run"};
  // Copied rather than extended in place, because GetParam returns a const reference to the shared
  // case.
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // Makes the program write its events to standard output; the story compared below is drawn from
  // them, so without this option there would be nothing to match.
  args.push_back("--transcript");
  const ProgramRun run = qirhost(args);
  // Standard error is attached to the failure message because it names the failed command and its
  // response code.
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // Compares length, order and text of every line, so an extra send, a repeated prompt or a
  // missing abort method fails the case even when all the expected lines are present.
  EXPECT_THAT(story_without_log(run.out), ::testing::ElementsAreArray(GetParam().story));
  // Some failing cases state only their status, for example the refused command 40 in dac_trim,
  // and skip this check.
  if (!GetParam().told.empty()) {
    // A part of the message is enough, so a case can stop early: the one for command 46 names
    // response code 16 but not the text that follows it.
    EXPECT_THAT(run.err, ::testing::HasSubstr(GetParam().told));
  }
  // A failure the user moved past is still told, but the run did not end on it.
  if (GetParam().status == 0) {
    // The phrase is common to "aborted after a failed exchange" and "ended after a failed
    // exchange", so both endings are caught. Example: with 40=3 the refusal is shown, the user
    // chooses 3 and the run must end with 0 and without this phrase.
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("after a failed exchange")));
  }
}

// --- loop test ----------------------------------------------------------------------------------------------

const Story kLoopStart = {"method loop_test", kWarnLoop};

// The cases turn on whether command 40 was accepted before the end, since that decides which abort
// method runs; a cancel at the first warning runs none, and one at the selection already runs
// return_to_normal. In the case with 40=0,7,7,7,7 the first code goes to the 4 mA send and three
// of the sevens to the tries at leaving. The last is never used, and a fourth try would show up as
// extra lines in the story.
INSTANTIATE_TEST_SUITE_P(
    LoopTest, MethodRunTest,
    ::testing::Values(
        RunCase{"EndAtOnceRunsReturnToNormalOnly",
                {"loop_test", "--answer", "3"},
                kLoopStart + Story{kChoose + "3", "abort by method"} + kReturnToNormal + Story{"end loop_test"}},
        RunCase{"FourMilliampsThenEndLeavesFixedCurrentMode",
                {"loop_test", "--answer", "0", "--answer", "3"},
                kLoopStart +
                    Story{kChoose + "0", "assign flow_analog_value = 4.0", "send 40 rc=0",
                          "acknowledge Fld dev output is fixed at 4.00 mA", kChoose + "3", "abort by method"} +
                    kLeaveFixedCurrent + Story{"end loop_test"}},
        RunCase{"OtherValueIsEnteredAndShownInTheMessage",
                {"loop_test", "--answer", "2", "--answer", "12.5", "--answer", "3"},
                kLoopStart +
                    Story{kChoose + "2", "input flow_analog_value = 12.5", "send 40 rc=0",
                          "acknowledge Fld dev output is fixed at 12.50 mA", kChoose + "3", "abort by method"} +
                    kLeaveFixedCurrent + Story{"end loop_test"}},
        RunCase{"TooHighIsShownAndTheUserChoosesAgainWithTheAbortListUnchanged",
                {"loop_test", "--answer", "1", "--answer", "3", "--sim-reply", "40=3"},
                kLoopStart +
                    Story{kChoose + "1", "assign flow_analog_value = 20.0", "send 40 rc=3",
                          "response 40/3 Value was too high", kChoose + "3", "abort by method"} +
                    kReturnToNormal + Story{"end loop_test"}},
        RunCase{"MultidropRefusalIsShownOnceThenTheMethodAborts",
                {"loop_test", "--answer", "0", "--sim-reply", "40=11"},
                kLoopStart +
                    Story{kChoose + "0", "assign flow_analog_value = 4.0", "send 40 rc=11",
                          "response 40/11 In multidrop mode", kAbortingDueToError, "abort by method"} +
                    kReturnToNormal + Story{"end loop_test"},
                1,
                "command 40: response code 11, In multidrop mode"},
        RunCase{"ARefusalAfterAnAcceptedCurrentEndsThroughLeavingFixedCurrentMode",
                {"loop_test", "--answer", "0", "--answer", "1", "--sim-reply", "40=0,16"},
                kLoopStart +
                    Story{kChoose + "0", "assign flow_analog_value = 4.0", "send 40 rc=0",
                          "acknowledge Fld dev output is fixed at 4.00 mA", kChoose + "1",
                          "assign flow_analog_value = 20.0", "send 40 rc=16", "response 40/16 Access restricted",
                          kAbortingDueToError, "abort by method"} +
                    kLeaveFixedCurrent + Story{"end loop_test"},
                1,
                "loop_test aborted after a failed exchange: command 40: response code 16, Access restricted"},
        RunCase{"CancelAtTheWarningRunsNoAbortMethod",
                {"loop_test", "--cancel-at", "1"},
                kLoopStart + Story{"abort by user", "end loop_test"},
                0,
                "loop_test aborted by the user"},
        RunCase{"CancelAtTheSelectionRunsReturnToNormal",
                {"loop_test", "--cancel-at", "2"},
                kLoopStart + Story{kChoose + "-1", "abort by user"} + kReturnToNormal + Story{"end loop_test"},
                0,
                "loop_test aborted by the user"},
        RunCase{"ASilentDeviceAbortsTheTest",
                {"loop_test", "--answer", "0", "--sim-silent", "40"},
                kLoopStart + Story{kChoose + "0", "assign flow_analog_value = 4.0", "send 40 no answer"} +
                    kReturnToNormal + Story{"end loop_test"},
                1,
                "loop_test aborted after a failed exchange: command 40: no answer"},
        RunCase{"ADeviceThatKeepsTheCurrentFixedIsLeftAfterThreeTries",
                {"loop_test", "--answer", "0", "--answer", "3", "--sim-reply", "40=0,7,7,7,7"},
                kLoopStart + Story{kChoose + "0",
                                   "assign flow_analog_value = 4.0",
                                   "send 40 rc=0",
                                   "acknowledge Fld dev output is fixed at 4.00 mA",
                                   kChoose + "3",
                                   "abort by method",
                                   "method leave_fixed_current_mode (abort)",
                                   "assign flow_analog_value = 0.0",
                                   kReturning,
                                   "send 40 rc=7",
                                   "response 40/7 In write protect mode",
                                   kReturning,
                                   "send 40 rc=7",
                                   "response 40/7 In write protect mode",
                                   kReturning,
                                   "send 40 rc=7",
                                   "response 40/7 In write protect mode",
                                   kMayStillBeFixed,
                                   "end leave_fixed_current_mode",
                                   "end loop_test"},
                1,
                "command 40: response code 7, In write protect mode"},
        // A script answer that fits no prompt ends the run as a cancel there would, then exits 2.
        RunCase{"AnAnswerThatIsNoValueEndsThroughTheAbortMethods",
                {"loop_test", "--answer", "0", "--answer", "2", "--answer", "abc"},
                kLoopStart +
                    Story{kChoose + "0", "assign flow_analog_value = 4.0", "send 40 rc=0",
                          "acknowledge Fld dev output is fixed at 4.00 mA", kChoose + "2",
                          "input flow_analog_value = null", "abort by user"} +
                    kLeaveFixedCurrent + Story{"end loop_test"},
                2,
                "answer \"abc\" is not a value"},
        // An empty answer is no value the loop current can be fixed at: the run ends through the abort path.
        RunCase{"AnEmptyAnswerEndsTheRunThroughTheAbortPath",
                {"loop_test", "--answer", "2", "--answer", ""},
                kLoopStart + Story{kChoose + "2", "input flow_analog_value = null", "abort by user"} + kReturnToNormal +
                    Story{"end loop_test"},
                2,
                "answer \"\" refused: flow_analog_value needs a value"},
        RunCase{"PromptsInGerman",
                {"loop_test", "--answer", "3", "--lang", "de"},
                Story{"method loop_test", "acknowledge WARNUNG-Automat. Steuerg. sollte abgeschaltet werd",
                      "select Wert Analogausgang wählen -> 3", "abort by method", "method return_to_normal (abort)",
                      "acknowledge HINWEIS- Autom. Steuerg ev. wieder einschalten", "end return_to_normal",
                      "end loop_test"}}),
    [](const auto& info) { return info.param.name; });

// --- D/A trim -----------------------------------------------------------------------------------------------

const Story kTrimStart = {"method dac_trim", kWarnLoop, kConnectMeter, kSetting4, "assign flow_analog_value = 4.0"};
// The middle of a trim, from the 20 mA notice to the accepted current. It includes its send of
// command 40, whereas kTrimStart stops just before its own, so that a case can give the first send
// another code, such as 16.
const Story kTrimAt20 = {kSetting20, "assign flow_analog_value = 20.0", "send 40 rc=0"};

// Command 45 takes the reading at 4 mA and command 46 the one at 20 mA. After either send the
// variable is set back to the nominal current before any response text appears, even on a refusal:
// a reading of 3.5 answered with code 4 gives "assign flow_analog_value = 4.0" and then "Value was
// too low". That refusal goes straight back to the reading, without the comparison question. A
// completed trim also ends through an abort, which is what runs leave_fixed_current_mode.
INSTANTIATE_TEST_SUITE_P(
    DacTrim, MethodRunTest,
    ::testing::Values(
        RunCase{"ACompletedTrimEndsByLeavingFixedCurrentMode",
                {"dac_trim", "--answer", "4.01", "--answer", "0", "--answer", "20.02", "--answer", "0"},
                kTrimStart +
                    Story{"send 40 rc=0", "input flow_analog_value = 4.01", "send 45 rc=0",
                          "assign flow_analog_value = 4.0", kEqual4 + "0"} +
                    kTrimAt20 +
                    Story{"input flow_analog_value = 20.02", "send 46 rc=0", "assign flow_analog_value = 20.0",
                          kEqual20 + "0", "abort by method"} +
                    kLeaveFixedCurrent + Story{"end dac_trim"}},
        RunCase{"ARefusedFixedCurrentEndsThroughReturnToNormal",
                {"dac_trim", "--sim-reply", "40=16"},
                kTrimStart +
                    Story{"send 40 rc=16", "response 40/16 Access restricted", kAbortingDueToError, "abort by method"} +
                    kReturnToNormal + Story{"end dac_trim"},
                1},
        RunCase{
            "AReadingTooLowIsAskedAgainWithoutTheQuestion",
            {"dac_trim", "--sim-reply", "45=4", "--answer", "3.5", "--answer", "4.01", "--answer", "0", "--answer",
             "20.0", "--answer", "0"},
            kTrimStart +
                Story{"send 40 rc=0", "input flow_analog_value = 3.5", "send 45 rc=4", "assign flow_analog_value = 4.0",
                      "response 45/4 Value was too low", "input flow_analog_value = 4.01", "send 45 rc=0",
                      "assign flow_analog_value = 4.0", kEqual4 + "0"} +
                kTrimAt20 +
                Story{"input flow_analog_value = 20.0", "send 46 rc=0", "assign flow_analog_value = 20.0",
                      kEqual20 + "0", "abort by method"} +
                kLeaveFixedCurrent + Story{"end dac_trim"}},
        RunCase{"NoRepeatsTheReadingAtTheSameEndPoint",
                {"dac_trim", "--answer", "4.02", "--answer", "1", "--answer", "4.01", "--answer", "0", "--answer",
                 "20.03", "--answer", "1", "--answer", "20.01", "--answer", "0"},
                kTrimStart +
                    Story{"send 40 rc=0", "input flow_analog_value = 4.02", "send 45 rc=0",
                          "assign flow_analog_value = 4.0", kEqual4 + "1", "input flow_analog_value = 4.01",
                          "send 45 rc=0", "assign flow_analog_value = 4.0", kEqual4 + "0"} +
                    kTrimAt20 +
                    Story{"input flow_analog_value = 20.03", "send 46 rc=0", "assign flow_analog_value = 20.0",
                          kEqual20 + "1", "input flow_analog_value = 20.01", "send 46 rc=0",
                          "assign flow_analog_value = 20.0", kEqual20 + "0", "abort by method"} +
                    kLeaveFixedCurrent + Story{"end dac_trim"}},
        RunCase{"AGainTrimErrorEndsThroughLeavingFixedCurrentMode",
                {"dac_trim", "--answer", "4.0", "--answer", "0", "--answer", "20.0", "--sim-reply", "46=16"},
                kTrimStart +
                    Story{"send 40 rc=0", "input flow_analog_value = 4.0", "send 45 rc=0",
                          "assign flow_analog_value = 4.0", kEqual4 + "0"} +
                    kTrimAt20 +
                    Story{"input flow_analog_value = 20.0", "send 46 rc=16", "assign flow_analog_value = 20.0",
                          "response 46/16 Access restricted", kAbortingDueToError, "abort by method"} +
                    kLeaveFixedCurrent + Story{"end dac_trim"},
                1,
                "dac_trim aborted after a failed exchange: command 46: response code 16"},
        RunCase{"CancelAtTheReadingLeavesFixedCurrentMode",
                {"dac_trim", "--cancel-at", "4"},
                kTrimStart + Story{"send 40 rc=0", "input flow_analog_value = null", "abort by user"} +
                    kLeaveFixedCurrent + Story{"end dac_trim"},
                0,
                "dac_trim aborted by the user"}),
    [](const auto& info) { return info.param.name; });

// --- master reset -------------------------------------------------------------------------------------------

const Story kResetStart = {"method flow_master_reset", kAboutToReset, "send 42 rc=0", kResetInProgress};

// Command 42 resets and command 48 reads the status back. Set bits are told in rising order within
// a status variable, so 1 comes before 128 in xmtr_specific_status_0 and 2 in
// xmtr_specific_status_1 follows. Code 6 on the read hides the bits although 128 is set. Silence
// on the read is no abort: the user is told the device may be stuck and the method ends by itself,
// yet the exit status is 1.
INSTANTIATE_TEST_SUITE_P(
    MasterReset, MethodRunTest,
    ::testing::Values(
        RunCase{"ACleanSelfTestIsReportedOk",
                {"flow_master_reset"},
                kResetStart + Story{"send 48 rc=0", "acknowledge Master Reset OK", "end flow_master_reset"}},
        RunCase{"EverySetBitIsReportedLowestFirstAndOkIsNotShown",
                {"flow_master_reset", "--sim-set", "positive_zero_return=1", "--sim-set", "xmtr_specific_status_0=128",
                 "--sim-set", "xmtr_specific_status_1=2"},
                kResetStart + Story{"send 48 rc=0", "bit xmtr_specific_status_0/1 Positive zero return active",
                                    "bit xmtr_specific_status_0/128 Sensor ROM/RAM failure",
                                    "bit xmtr_specific_status_1/2 Intercard communications error",
                                    "end flow_master_reset"}},
        RunCase{"AnErrorOfTheStatusReadIsShownInsteadOfTheBits",
                {"flow_master_reset", "--sim-set", "xmtr_specific_status_0=128", "--sim-reply", "48=6"},
                kResetStart +
                    Story{"send 48 rc=6", "response 48/6 Field device specific error", kAbortingDueToError,
                          "abort by method"} +
                    kReturnToNormal + Story{"end flow_master_reset"},
                1},
        RunCase{"ARefusedResetAbortsThroughReturnToNormal",
                {"flow_master_reset", "--sim-reply", "42=16"},
                Story{"method flow_master_reset", kAboutToReset, "send 42 rc=16", kResetInProgress,
                      "response 42/16 Access restricted", kAbortingDueToError, "abort by method"} +
                    kReturnToNormal + Story{"end flow_master_reset"},
                1},
        RunCase{"NoAnswerAfterTheResetIsReportedWithoutAnAbort",
                {"flow_master_reset", "--sim-silent", "48"},
                kResetStart +
                    Story{"send 48 no answer", "acknowledge Device maybe stuck in selftest.", "end flow_master_reset"},
                1,
                "flow_master_reset ended after a failed exchange: command 48: no answer"},
        RunCase{"CancelAtTheWarningRunsReturnToNormal",
                {"flow_master_reset", "--cancel-at", "1"},
                Story{"method flow_master_reset", kAboutToReset, "abort by user"} + kReturnToNormal +
                    Story{"end flow_master_reset"},
                0}),
    [](const auto& info) { return info.param.name; });

// --- simulation switching and the fixed-current methods ------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    OutputMethods, MethodRunTest,
    ::testing::Values(
        RunCase{"CurrentSimulationEntered",
                {"enter_exit_current_simulation", "--set", "analog_simulation_select=5"},
                Story{"method enter_exit_current_simulation",
                      "acknowledge About to Enter Simulation Mode or Changing Value",
                      "assign variable_array_index = 23", "send 145 rc=0",
                      "delay 3 Simulation mode entered or Value changed", "end enter_exit_current_simulation"}},
        RunCase{"CurrentSimulationLeft",
                {"enter_exit_current_simulation", "--set", "analog_simulation_select=0"},
                Story{"method enter_exit_current_simulation", "acknowledge About to Exit Simulation Mode",
                      "assign variable_array_index = 23", "send 145 rc=0", "delay 3 Simulation mode finished",
                      "end enter_exit_current_simulation"}},
        RunCase{"FrequencySimulationEntered",
                {"enter_exit_frequency_simulation", "--set", "freq_simulation_select=1"},
                Story{"method enter_exit_frequency_simulation",
                      "acknowledge About to Enter Simulation Mode or Changing Value",
                      "assign variable_array_index = 39", "send 145 rc=0",
                      "delay 3 Simulation mode entered or Value changed", "end enter_exit_frequency_simulation"}},
        RunCase{"SimulationTextsFollowWhateverTheDeviceAnswered",
                {"enter_exit_frequency_simulation", "--set", "freq_simulation_select=0", "--sim-reply", "145=7"},
                Story{"method enter_exit_frequency_simulation", "acknowledge About to Exit Simulation Mode",
                      "assign variable_array_index = 39", "send 145 rc=7", "delay 3 Simulation mode finished",
                      "end enter_exit_frequency_simulation"},
                1,
                "command 145: response code 7, In write protect mode"},
        RunCase{"LeavingFixedCurrentRepeatsAfterARefusal",
                {"leave_fixed_current_mode", "--sim-reply", "40=7,0"},
                Story{"method leave_fixed_current_mode", "assign flow_analog_value = 0.0", kReturning, "send 40 rc=7",
                      "response 40/7 In write protect mode", kReturning, "send 40 rc=0", kLoopMayReturn,
                      "end leave_fixed_current_mode"}},
        RunCase{"ReturnToNormalSendsNothing",
                {"return_to_normal"},
                Story{"method return_to_normal", kLoopMayReturn, "end return_to_normal"}},
        RunCase{"WarningMessage",
                {"warning_message", "--lang", "fr"},
                Story{"method warning_message",
                      "acknowledge ATTENTION- Sortir la boucle du mode automatique avant de transmettre.",
                      "end warning_message"}}),
    [](const auto& info) { return info.param.name; });

// --- counter resets and housekeeping -------------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Housekeeping, MethodRunTest,
    ::testing::Values(
        RunCase{"TotalizerReset",
                {"reset_totalizer_method"},
                Story{"method reset_totalizer_method", "acknowledge About to perform Totalizer Reset!",
                      "delay 5 Performing Totalizer reset now", "assign flow_totalizer_reset = 1",
                      "assign variable_array_index = 81", "send 145 rc=0", "delay 3 Totalizer reset performed",
                      "end reset_totalizer_method"}},
        RunCase{"TotalizerResetCancelledFirstSendsNothing",
                {"reset_totalizer_method", "--cancel-at", "1"},
                Story{"method reset_totalizer_method", "acknowledge About to perform Totalizer Reset!", "abort by user",
                      "end reset_totalizer_method"},
                0},
        RunCase{"BatchCycleResetInGerman",
                {"reset_batch_cycle_method", "--sim-set", "assign_batch_variable=1", "--lang", "de"},
                Story{"method reset_batch_cycle_method", "acknowledge Dosierzaehler wird bald zurueckgesetzt!",
                      "delay 5 Dosierzaehler wird jetzt zurueckgesetzt", "assign reset_batch_cycles = 1",
                      "assign variable_array_index = 71", "send 145 rc=0", "delay 3 Dosierzaehler zurueckgesetzt",
                      "end reset_batch_cycle_method"}},
        RunCase{"ConfigurationFlagRefused",
                {"__QIR__ResetCCFMethod", "--sim-reply", "38=7"},
                Story{"method __QIR__ResetCCFMethod", "send 38 rc=7", "response 38/7 In write protect mode",
                      "end __QIR__ResetCCFMethod"},
                1},
        RunCase{"ConfigurationFlagClearedSilently",
                {"__QIR__ResetCCFMethod"},
                Story{"method __QIR__ResetCCFMethod", "send 38 rc=0", "end __QIR__ResetCCFMethod"}},
        RunCase{"EditNoticeHasNoPrompt",
                {"give_update_notice"},
                Story{"method give_update_notice", "end give_update_notice"}},
        RunCase{"HeaderCalmWithOnlyTheConfigurationChangedBit",
                {"header_status_update", "--set", "device_status=64", "--set", "__QIR__LASTCOMMUNICATIONSTATUS=0"},
                Story{"method header_status_update", "assign header_state = 0", "assign header_status = 0",
                      "end header_status_update"}},
        RunCase{"HeaderMarkedByAStatusBit",
                {"header_status_update", "--set", "device_status=1", "--set", "__QIR__LASTCOMMUNICATIONSTATUS=0"},
                Story{"method header_status_update", "assign header_state = 0", "assign header_state = 1",
                      "assign header_status = 1", "end header_status_update"}},
        RunCase{"HeaderMarkedByAFailedExchange",
                {"header_status_update", "--set", "device_status=0", "--set", "__QIR__LASTCOMMUNICATIONSTATUS=2"},
                Story{"method header_status_update", "assign header_state = 0", "assign header_state = 1",
                      "assign header_status = 1", "end header_status_update"}}),
    [](const auto& info) { return info.param.name; });

// How the run ended, in the engineer's language.
TEST(MethodRunEnding, IsToldInGerman) {
  // Choice 2 leads to the value prompt, where "abc" is refused. No transcript is requested,
  // because only the closing message on standard error matters here.
  const ProgramRun run = qirhost({"run", "loop_test", "--answer", "2", "--answer", "abc", "--lang", "de", "--no-audit"});
  // The exit status does not depend on the language: an unusable answer gives 2 here as in the
  // English cases.
  EXPECT_EQ(run.status, 2);
  // The match starts at the semicolon, so it covers the second half of the message, which says
  // that the method was aborted and its abort methods ran; the reason given before it is left
  // open.
  EXPECT_THAT(run.err, ::testing::HasSubstr("; loop_test abgebrochen, seine Abbruchmethoden liefen"));
}

}  // namespace
}  // namespace qirtest
