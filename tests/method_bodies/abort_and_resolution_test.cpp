// How bodies end, what they send, and how they name the analog value: abort methods run only from a body
// that is not itself an abort method; leaving fixed current mode gives up after a few refusals; each use
// of the analog value resolves it anew, with its own source position in the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "tests/method_bodies/body_run.h"

namespace qirtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using Lines = std::vector<std::string>;

// Story lines shared by several tests. A line starts with the kind of step (delay, acknowledge,
// send, assign), followed by its details, and the tests compare it in full.
const std::string kF1 = "delay 3 Returning fld dev to original output";
const std::string kF2 = "acknowledge NOTE-Loop may be returned to automatic control";
const std::string kF4 = "acknowledge WARN-Fld dev output may still be fixed. Check loop";
// Reads as command and response code: this line follows "send 40 rc=7". A send with no answer has
// no such line.
const std::string kRefused = "response 40/7 In write protect mode";

// --- leaving fixed current mode -------------------------------------------------------------------------

TEST_F(MethodBodyTest, LeavingFixedCurrentRepeatsUntilTheDeviceAccepts) {
  // The queued replies are used up one per send of command 40: the first is answered with code 7,
  // the second with 0. Outside an abort the method repeats both its notice and its send until it
  // gets 0.
  device.reply(40, {{true, 7}, {true, 0}});
  EXPECT_THAT(run(L"leave_fixed_current_mode").story(),
              ElementsAre("method leave_fixed_current_mode", "assign flow_analog_value = 0.0", kF1, "send 40 rc=7",
                          kRefused, kF1, "send 40 rc=0", kF2, "end leave_fixed_current_mode"));
}

TEST_F(MethodBodyTest, LeavingFixedCurrentAsAbortMethodGivesUpOnADeviceThatKeepsRefusing) {
  // Five refusals are queued but only three sends are expected, so it is the method that stops,
  // not the supply of refusals that runs out.
  device.reply(40, {{true, 7}, {true, 7}, {true, 7}, {true, 7}, {true, 7}});
  const BodyRun r = run(L"leave_fixed_current_mode", {}, std::nullopt, /*in_abort=*/true);
  EXPECT_THAT(r.story(), ElementsAre("method leave_fixed_current_mode", "assign flow_analog_value = 0.0",  //
                                     kF1, "send 40 rc=7", kRefused,                                        //
                                     kF1, "send 40 rc=7", kRefused,                                        //
                                     kF1, "send 40 rc=7", kRefused,                                        //
                                     kF4, "end leave_fixed_current_mode"));
  // Counts what reached the device, independently of the story text above.
  EXPECT_THAT(commands(), ElementsAre(40, 40, 40));
}

TEST_F(MethodBodyTest, LeavingFixedCurrentAsAbortMethodCountsASilentDeviceAsNotLeft) {
  // A false first value means the device does not answer. No response line follows the send, yet
  // it uses up one of the three tries just as a refusal does.
  device.reply(40, {{false}, {false}, {false}});
  EXPECT_THAT(run(L"leave_fixed_current_mode", {}, std::nullopt, /*in_abort=*/true).story(),
              ElementsAre("method leave_fixed_current_mode", "assign flow_analog_value = 0.0",           //
                          kF1, "send 40 no answer", kF1, "send 40 no answer", kF1, "send 40 no answer",  //
                          kF4, "end leave_fixed_current_mode"));
}

TEST_F(MethodBodyTest, LeavingFixedCurrentAcceptedOnTheLastTryStillSaysTheLoopMayReturn) {
  // Tests the edge of the limit: two refusals, then success on the third and last try. The success
  // must win over the count of tries, so the note kF2 is shown, not the warning kF4.
  device.reply(40, {{true, 16}, {true, 16}, {true, 0}});
  const Lines story = run(L"leave_fixed_current_mode", {}, std::nullopt, /*in_abort=*/true).story();
  // The last story line is the "end" line, so the closing message is the one before it.
  EXPECT_EQ(story[story.size() - 2], kF2);
  EXPECT_THAT(commands(), ElementsAre(40, 40, 40));
}

// --- abort methods ----------------------------------------------------------------------------------------

TEST_F(MethodBodyTest, AnAbortMethodThatIsCancelledGoesOnToItsEndAndRunsNoAbortMethods) {
  // The cancel comes at the first prompt, the notice kF1. Within an abort the method carries on,
  // sends command 40 and shows its closing note, so the loop is still released although the user
  // cancelled.
  const BodyRun r = run(L"leave_fixed_current_mode", {}, /*cancel_at=*/1, /*in_abort=*/true);
  EXPECT_THAT(r.story(), ElementsAre("method leave_fixed_current_mode", "assign flow_analog_value = 0.0", kF1,
                                     "abort by user", "send 40 rc=0", kF2, "end leave_fixed_current_mode"));
  // Looks in the raw calls for a nested start of abort methods, which must not happen from inside
  // one.
  EXPECT_THAT(r.calls, Not(Contains("IMethodRuntime.AbortMethods()")));
}

TEST_F(MethodBodyTest, TheSameMethodCancelledOnItsOwnEndsAtOnce) {
  // The same cancel at the same prompt as in the test above, but without in_abort: the method now
  // ends before its send, so the device receives nothing.
  EXPECT_THAT(run(L"leave_fixed_current_mode", {}, /*cancel_at=*/1).story(),
              ElementsAre("method leave_fixed_current_mode", "assign flow_analog_value = 0.0", kF1, "abort by user",
                          "end leave_fixed_current_mode"));
  EXPECT_THAT(commands(), IsEmpty());
}

TEST_F(MethodBodyTest, ReturnToNormalOnlyTellsTheUser) {
  EXPECT_THAT(run(L"return_to_normal").story(), ElementsAre("method return_to_normal", kF2, "end return_to_normal"));
  EXPECT_THAT(commands(), IsEmpty());
}

TEST_F(MethodBodyTest, WarningMessageShowsTheWholeWarning) {
  // The adjacent literals join into one string, so the warning is expected as a single message,
  // not as two.
  EXPECT_THAT(run(L"warning_message").story(),
              ElementsAre("method warning_message",
                          "acknowledge WARN-Remove loop from automatic control before sending. You may return loop to "
                          "automatic control after sending.",
                          "end warning_message"));
}

// --- what the sends carry -----------------------------------------------------------------------------------

struct CounterCase {
  // The method to run; its name also gives the expected "end" line when it is cancelled.
  std::wstring method;
  // The variable that must be sent with the value 1 to request the reset.
  std::wstring request_variable;
  // The expected value of variable_array_index in the same command. Both methods use command 145,
  // so the index and the variable are what tell their requests apart.
  int index;
};

// Joins the method fixture with a parameter, so each TEST_P below runs once for each counter.
class CounterResetTest : public MethodBodyTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterResetTest, WritesTheRequestThroughItsIndex) {
  run(GetParam().method);
  // Must stop the test on failure, since sent[0] is read next. It also rules out a second command.
  ASSERT_THAT(commands(), ElementsAre(145));
  // These are the values recorded with the command as it was sent, not the host's current ones.
  const auto& values = device.sent[0].values;
  EXPECT_EQ(host::to_double(values.get(L"variable_array_index")), GetParam().index);
  EXPECT_EQ(host::to_double(values.get(GetParam().request_variable)), 1);
}

TEST_P(CounterResetTest, CancelledAtTheFirstPromptSendsNothing) {
  const BodyRun r = run(GetParam().method, {}, /*cancel_at=*/1);
  EXPECT_THAT(commands(), IsEmpty());
  // Even a cancelled run must close its story with the end line.
  EXPECT_EQ(r.story().back(), "end " + utf8(GetParam().method));
}

INSTANTIATE_TEST_SUITE_P(Counters, CounterResetTest,
                         ::testing::Values(CounterCase{L"reset_totalizer_method", L"flow_totalizer_reset", 81},
                                           CounterCase{L"reset_batch_cycle_method", L"reset_batch_cycles", 71}));

// One switch of a simulation. A nonzero selection means entering or changing the value and 0 means
// leaving, and the expected texts differ accordingly.
struct SimulationCase {
  std::wstring method;
  std::wstring selection;
  int selected;
  int index;
  std::string before, after;
  // The two methods send the same command through different runtime calls. Both appear in the
  // story as "send 145 rc=0", so the call is checked separately.
  std::string send_call;
};

class SimulationSwitchTest : public MethodBodyTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(SimulationSwitchTest, AnnouncesWritesTheSelectionAndConfirms) {
  const SimulationCase& c = GetParam();
  // The selection is made before the run: the method picks its wording from it and sends it along,
  // and the story shows no assignment to it.
  host.set_value(c.selection, std::int32_t{c.selected});
  const BodyRun r = run(c.method);
  EXPECT_THAT(r.story(), ElementsAre("method " + utf8(c.method), "acknowledge " + c.before,
                                     "assign variable_array_index = " + std::to_string(c.index), "send 145 rc=0",
                                     "delay 3 " + c.after, "end " + utf8(c.method)));
  ASSERT_THAT(commands(), ElementsAre(145));
  // The selection must go out as it was set; 2, for instance, must not be reduced to a plain on or
  // off.
  EXPECT_EQ(host::to_double(device.sent[0].values.get(c.selection)), c.selected);
  EXPECT_THAT(r.calls, Contains(c.send_call));
}

const std::string kEnter = "About to Enter Simulation Mode or Changing Value";
const std::string kExit = "About to Exit Simulation Mode";
const std::string kEntered = "Simulation mode entered or Value changed";
const std::string kFinished = "Simulation mode finished";

INSTANTIATE_TEST_SUITE_P(
    Simulations, SimulationSwitchTest,
    ::testing::Values(SimulationCase{L"enter_exit_current_simulation", L"analog_simulation_select", 1, 23, kEnter,
                                     kEntered, "IMethodRuntime.Send(145, IMethodCharArray#)"},
                      SimulationCase{L"enter_exit_current_simulation", L"analog_simulation_select", 0, 23, kExit,
                                     kFinished, "IMethodRuntime.Send(145, IMethodCharArray#)"},
                      SimulationCase{L"enter_exit_frequency_simulation", L"freq_simulation_select", 2, 39, kEnter,
                                     kEntered, "IMethodRuntime.SendCommand(145)"},
                      SimulationCase{L"enter_exit_frequency_simulation", L"freq_simulation_select", 0, 39, kExit,
                                     kFinished, "IMethodRuntime.SendCommand(145)"}));

// --- the status header --------------------------------------------------------------------------------------

class HeaderStatusTest : public MethodBodyTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

// The expected mark is 1 when device_status has any bit other than 0x40 set, or when the last
// communication status is not 0. So (0x40, 0) gives 0, (0xBF, 0) gives 1 because every bit but
// 0x40 is set, and (0x40, 1) gives 1 through the communication status alone.
TEST_P(HeaderStatusTest, MarksTheHeaderForAnyStatusBitButConfigurationChangedOrAFailedExchange) {
  const auto [device_status, last_communication, expected] = GetParam();
  host.set_value(L"device_status", std::int32_t{device_status});
  host.set_value(L"__QIR__LASTCOMMUNICATIONSTATUS", std::int32_t{last_communication});
  const BodyRun r = run(L"header_status_update");
  // Kept after the method ends.
  EXPECT_EQ(host::to_double(host.value(L"header_state")), expected);
  // Both variables must hold the same result after the run.
  EXPECT_EQ(host::to_double(host.value(L"header_status")), expected);
  EXPECT_THAT(r.calls, Not(Contains("IMethodRuntime.Aborted()")));
}

INSTANTIATE_TEST_SUITE_P(Statuses, HeaderStatusTest,
                         ::testing::Values(std::make_tuple(0x40, 0, 0), std::make_tuple(0x00, 0, 0),
                                           std::make_tuple(0x01, 0, 1), std::make_tuple(0x80, 0, 1),
                                           std::make_tuple(0xBF, 0, 1), std::make_tuple(0x00, 3, 1),
                                           std::make_tuple(0x40, 1, 1)));

// --- the analog value of the primary variable ----------------------------------------------------------------

// A use of the analog value in the description source: line, column of the element, column of the member.
struct Use {
  // The two columns separate the two faults: a wrong element is logged at element_column, a
  // missing member at member_column, both on the same line.
  int line, element_column, member_column;
};

struct ResolutionCase {
  std::wstring method;
  // Replies to the prompts, in order. In {"2", "12.5", "3"} the first picks the choice for a typed
  // value, the second is that value and the third ends the loop.
  std::vector<std::string> answers;
  std::vector<Use> uses;  // in the order the run makes them
};

const std::vector<ResolutionCase>& resolution_cases() {
  static const std::vector<ResolutionCase> cases = {
      // 4 mA, the message of the fixed current, End (leave_fixed_current_mode runs).
      {L"loop_test", {"0", "3"}, {{64, 79, 85}, {107, 84, 90}, {435, 63, 69}}},
      {L"loop_test", {"1", "3"}, {{68, 79, 85}, {107, 84, 90}, {435, 63, 69}}},
      {L"loop_test", {"2", "12.5", "3"}, {{73, 103, 109}, {107, 84, 90}, {435, 63, 69}}},
      {L"dac_trim",
       {"4.01", "0", "20.02", "0"},
       {{152, 63, 69},
        {165, 69, 75},
        {169, 95, 101},
        {171, 71, 77},
        {191, 63, 69},
        {203, 95, 101},
        {205, 71, 77},
        {435, 63, 69}}},
      {L"leave_fixed_current_mode", {}, {{435, 63, 69}}},
  };
  return cases;
}

std::string position(int line, int column, const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%4d,%3d: ", line, column);
  // In a raw string the backslashes stand for themselves, so the doubled ones are expected doubled
  // in the log as well.
  return R"(00\\03\\0702\\CMN7_2.DDL:)" + std::string(buffer) + text;
}

// Compares only the position at the start of the line, with an empty message. It accepts the uses
// of all cases, not just the one being run, so a use logged from the wrong branch of loop_test is
// kept and makes the comparison fail.
bool is_body_use(const std::string& line) {
  for (const ResolutionCase& c : resolution_cases()) {
    for (const Use& u : c.uses) {
      if (line.rfind(position(u.line, u.element_column, ""), 0) == 0 ||
          line.rfind(position(u.line, u.member_column, ""), 0) == 0) {
        return true;
      }
    }
  }
  return false;
}

// Only the lines of the bodies' own uses (the host's lookups of command layouts may log about the same fault).
Lines resolution_lines(const Lines& log) {
  Lines out;
  // Keeps the log's order and its repeats, so the tests can check that each use logs once and in
  // the order of the run.
  std::copy_if(log.begin(), log.end(), std::back_inserter(out), is_body_use);
  return out;
}

class AnalogValueResolutionTest : public MethodBodyTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(AnalogValueResolutionTest, AnElementThatIsNoCollectionIsLoggedAtTheElementOfEachUse) {
  // Element 1 now leads to a variable, not a collection, so resolution stops at the element and
  // never reaches the member.
  host.redirect_element(L"dynamic_variables", 1, L"flow_value");
  // Drops whatever was logged up to here, so that only the run itself is compared.
  host.clear_log();
  const BodyRun r = run(GetParam().method, GetParam().answers);
  Lines expected;
  for (const Use& u : GetParam().uses) {
    // One line is expected for each use. If the method resolved the reference once and kept the
    // result, only the first would appear.
    expected.push_back(position(u.line, u.element_column, "reference must evaluate to collections"));
  }
  EXPECT_THAT(resolution_lines(host.log()), ElementsAreArray(expected));
  // With the reference broken, no call may still name the analog value, which would mean it had
  // been reached by some other way.
  EXPECT_THAT(r.calls, Not(Contains(::testing::HasSubstr("\"flow_analog_value\""))));
}

TEST_P(AnalogValueResolutionTest, AMissingMemberIsLoggedAtTheMemberOfEachUse) {
  // Here the element is still a collection and the lookup fails one step later. For the first use
  // of loop_test the position therefore moves from column 79 to column 85.
  host.redirect_member(L"flow_rate_0", L"ANALOG_VALUE", L"");
  host.clear_log();
  run(GetParam().method, GetParam().answers);
  Lines expected;
  for (const Use& u : GetParam().uses) {
    expected.push_back(position(u.line, u.member_column, "reference evaluates to Nothing"));
  }
  EXPECT_THAT(resolution_lines(host.log()), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Uses, AnalogValueResolutionTest, ::testing::ValuesIn(resolution_cases()));

// A third kind of fault: the member exists but leads to something that is not a variable. It is
// logged at the member column, the assignment goes to the placeholder !Nothing!, and command 40 is
// sent all the same.
TEST_F(MethodBodyTest, AMemberThatIsNoVariableIsLoggedAndTheCommandStillGoes) {
  host.redirect_member(L"flow_rate_0", L"ANALOG_VALUE", L"read_pv");
  host.clear_log();
  const BodyRun r = run(L"leave_fixed_current_mode");
  EXPECT_THAT(host.log(), Contains(position(435, 69, "reference must evaluate to Variable")));
  EXPECT_THAT(r.story(), Contains("assign !Nothing! = 0.0"));
  EXPECT_THAT(commands(), ElementsAre(40));
}

TEST_F(MethodBodyTest, WithoutTheArrayTheNameIsNothingAndNothingIsLogged) {
  // Hides the array itself, so there is no element to resolve. Unlike the faults above, this one
  // must leave no line in the log.
  host.hide(L"dynamic_variables");
  host.clear_log();
  const BodyRun r = run(L"loop_test", {"1", "3"});
  EXPECT_THAT(resolution_lines(host.log()), IsEmpty());
  EXPECT_THAT(r.story(), Contains("assign !Nothing! = 20.0"));
  // The placeholder is passed on as if it were a name, even where the method asks for a variable's
  // id.
  EXPECT_THAT(r.calls, Contains("IMethodRuntime.VariableId(\"!Nothing!\")"));
  // Two sends of command 40: one from loop_test for the chosen output and one from
  // leave_fixed_current_mode at the end. The unresolved name stops neither.
  EXPECT_THAT(commands(), ElementsAre(40, 40));
}

}  // namespace
}  // namespace qirtest
