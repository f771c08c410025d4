// The host calls a body makes, in order: locals handed over before every text prompt (in the order of
// the body's locals), the abort check after every operation that may involve the user or the device and
// after no other, abort-list changes and handling settings where the step lists put them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/method_bodies/body_run.h"

namespace qirtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// The method runtime's calls only, without the language selection and the locals map.
Lines runtime_calls(const Lines& calls) {
  // Keeps the filtered calls in the order they were traced, because the tests using it compare
  // sequences, not sets.
  Lines out;
  for (const auto& call : calls) {
    // A prefix test: rfind with start position 0 can only match at the beginning, so array and
    // value-collection calls drop out even when a runtime call's name occurs in their arguments.
    if (call.rfind("IMethodRuntime.", 0) != 0) continue;
    // Language texts and hand-overs would repeat around the prompts and bury the sequence under
    // test. The tests that compare the full trace cover them instead.
    if (call.rfind("IMethodRuntime.LanguageText", 0) == 0 || call.rfind("IMethodRuntime.SetLocals", 0) == 0) continue;
    out.push_back(call);
  }
  return out;
}

// Expected trace of one hand-over, built from name and value pairs in the order the body declares
// its locals. Values are the text the trace prints: "0" for an integer, "[0]" for a one-element
// identifier array, and "IMethodCharArray#" for an array, which shows as an object and not by its
// contents.
Lines locals_map(const std::vector<std::pair<std::string, std::string>>& locals) {
  Lines out;
  for (const auto& [name, value] : locals) out.push_back("IValueCollection.Add(\"" + name + "\", " + value + ")");
  // The map is filled completely before the runtime receives it, so SetLocals closes each block.
  out.push_back("IMethodRuntime.SetLocals(IValueCollection#)");
  return out;
}

// Flattens the parts into one list, so a test can place the same hand-over block between literal
// calls and still compare one exact sequence.
Lines concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// No reply is scripted, so command 145 gets the default: answered, code 0. Each of the three
// prompts has its own hand-over, while Send has none before it and only the check after it.
TEST_F(MethodBodyTest, CounterResetHandsOverLocalsBeforeEachPromptAndChecksAfterEachExchange) {
  // One block serves all three prompts because none of these locals has changed between them in
  // the trace; a body that altered var_id or dummy on the way would need separate blocks.
  const Lines locals = locals_map({{"status", "IMethodCharArray#"}, {"var_id", "[0]"}, {"dummy", "0"}});
  // The full trace is compared, so an extra call fails as surely as a missing one. The check after
  // the first Delay comes before the two assignments and Send, which means a cancelled wait leaves
  // the values unassigned and command 145 unsent.
  EXPECT_THAT(run(L"reset_totalizer_method").calls,
              ElementsAreArray(concat({
                  {"IMethodCharArray.Size(3)", "IComponentModel.CreateMethodRuntime(null, \"reset_totalizer_method\")",
                   "IMethodRuntime.SetMaskedHandling(255, 0)", "IMethodRuntime.SetMaskedHandlingEx(255, 0)"},
                  locals,
                  {"IMethodRuntime.Acknowledge(\"About to perform Totalizer Reset!|049Summenzaehler wird bald "
                   "zurueckgesetzt!\", null)",
                   "IMethodRuntime.Aborted()"},
                  locals,
                  {"IMethodRuntime.Delay(5, \"Performing Totalizer reset now|049Summenzaehler wird jetzt "
                   "zurueckgesetzt\", null)",
                   "IMethodRuntime.Aborted()", "IMethodRuntime.AssignLong(\"flow_totalizer_reset\", 1)",
                   "IMethodRuntime.AssignInt(\"variable_array_index\", 81)",
                   "IMethodRuntime.Send(145, IMethodCharArray#)", "IMethodRuntime.Aborted()"},
                  locals,
                  {"IMethodRuntime.Delay(3, \"Totalizer reset performed|049Summenzaehler zurueckgesetzt\", null)",
                   "IMethodRuntime.Aborted()"},
              })));
}

// Answer 3 is a zero-based index into "4mA;20mA;Other;End", so the method ends at its first menu.
// Only the opening of the trace, up to the check after the warning, is compared.
TEST_F(MethodBodyTest, LoopTestShowsItsWarningThroughTheDisplayArrayWithAllLocalsHandedOver) {
  const Lines calls = run(L"loop_test", {"3"}).calls;
  // 18 is 3 array sizes, 1 runtime creation, 2 calls to store the text, 9 for the hand-over (8
  // locals plus SetLocals) and 3 for reading the text, the prompt and its check. A local added to
  // the body shifts this count by one.
  const Lines start(calls.begin(), calls.begin() + 18);
  // The text is resolved to one language and stored before the hand-over, and read back from the
  // array only after it. The two length locals already hold 60 at this point while choice is still
  // 0, so integers are handed over with their current values.
  EXPECT_THAT(start,
              ElementsAreArray(concat({
                  {"IMethodCharArray.Size(3)", "IMethodCharArray.Size(60)", "IMethodCharArray.Size(60)",
                   "IComponentModel.CreateMethodRuntime(null, \"loop_test\")",
                   "IMethodRuntime.LanguageText(\"WARN-Loop should be removed from automatic control|fr|ATTENTION- "
                   "Sortir la boucle du mode automatique|de|WARNUNG-Automat. Steuerg. sollte abgeschaltet "
                   "werd|kt|.b.WARN .e.ru-puno o-tokonntoro-ruwo kaizyositekudasai\")",
                   "IMethodCharArray.SetText(\"WARN-Loop should be removed from automatic control\")"},
                  locals_map({{"status", "IMethodCharArray#"},
                              {"choice", "0"},
                              {"var_id", "[0]"},
                              {"use_abort_method", "0"},
                              {"disp_string1", "IMethodCharArray#"},
                              {"disp_string2", "IMethodCharArray#"},
                              {"slen1", "60"},
                              {"slen2", "60"}}),
                  {"IMethodCharArray.Text()",
                   "IMethodRuntime.Acknowledge(\"WARN-Loop should be removed from automatic control\", null)",
                   "IMethodRuntime.Aborted()"},
              })));
}

// Until a current has been accepted there is no fixed output to undo, so return_to_normal stays
// listed through the refusal. After the swap, ending the test runs leave_fixed_current_mode, which
// sends command 40 with 0.0; in HART that value leaves fixed current mode.
TEST_F(MethodBodyTest, LoopTestSwapsTheAbortMethodOnlyAfterTheFirstAcceptedCurrent) {
  // Only one reply is queued. The first command 40 gets code 3, and the later ones, including the
  // one sent by the abort method, fall back to the default code 0.
  device.reply(40, {{true, 3}});  // 20 mA refused as too high, then 4 mA taken
  // Answers 1, 0 and 3 pick 20mA, 4mA and End. Removing one abort method before adding the other
  // leaves a single entry for AbortMethods to run. The abort method's own calls land in the same
  // trace, where the checks still appear but no longer end the body.
  EXPECT_THAT(runtime_calls(run(L"loop_test", {"1", "0", "3"}).calls),
              ElementsAreArray(Lines{
                  "IMethodRuntime.Acknowledge(\"WARN-Loop should be removed from automatic control\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AddAbortMethod(\"return_to_normal\")",
                  "IMethodRuntime.SetHandling(0)",
                  "IMethodRuntime.SetMaskedHandling(255, 0)",
                  "IMethodRuntime.SetMaskedHandlingEx(255, 0)",
                  "IMethodRuntime.SetHandlingEx(0)",
                  // 20 mA: too high, shown, chosen again; the abort list stays.
                  "IMethodRuntime.SelectFromList(\"Choose analog output level\", null, \"4mA;20mA;Other;End\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 20.0)",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.DisplayResponseStatus(40, 3)",
                  "IMethodRuntime.Aborted()",
                  // 4 mA: taken; from now on ending the test leaves fixed current mode.
                  "IMethodRuntime.SelectFromList(\"Choose analog output level\", null, \"4mA;20mA;Other;End\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 4.0)",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.RemoveAbortMethod(\"return_to_normal\")",
                  "IMethodRuntime.AddAbortMethod(\"leave_fixed_current_mode\")",
                  "IMethodRuntime.VariableId(\"flow_analog_value\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Acknowledge(\"Fld dev output is fixed at %0 mA\", [1])",
                  "IMethodRuntime.Aborted()",
                  // End.
                  "IMethodRuntime.SelectFromList(\"Choose analog output level\", null, \"4mA;20mA;Other;End\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.ProcessAbort()",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AbortMethods()",
                  // leave_fixed_current_mode, as abort method.
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 0.0)",
                  "IMethodRuntime.SetHandling(0)",
                  "IMethodRuntime.SetHandlingEx(0)",
                  "IMethodRuntime.SetMaskedHandling(255, 0)",
                  "IMethodRuntime.SetMaskedHandlingEx(255, 0)",
                  "IMethodRuntime.Delay(3, \"Returning fld dev to original output\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.LastResult()",
                  "IMethodRuntime.Acknowledge(\"NOTE-Loop may be returned to automatic control\", null)",
                  "IMethodRuntime.Aborted()",
              }));
}

// The answers are used in prompt order: reading 4.01, then 0 for "Yes", reading 20.02, then 0 for
// "Yes" again. "No" would be 1. Every command gets the default reply, so neither level is refused.
TEST_F(MethodBodyTest, DacTrimFixesTheCurrentBeforeItChangesTheAbortListAndTakesTheIdentifierOnce) {
  // The abort list changes only after command 40 has succeeded at 4 mA, and neither that change
  // nor VariableId is repeated for 20 mA. After commands 45 and 46 the nominal 4.0 or 20.0 is
  // assigned again, because the meter reading was entered into the same variable and the question
  // that follows should show the nominal level. The identifier list [1, 0] has its second element
  // still unset.
  EXPECT_THAT(runtime_calls(run(L"dac_trim", {"4.01", "0", "20.02", "0"}).calls),
              ElementsAreArray(Lines{
                  "IMethodRuntime.Acknowledge(\"WARN-Loop should be removed from automatic control\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AddAbortMethod(\"return_to_normal\")",
                  "IMethodRuntime.Acknowledge(\"Connect reference meter\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.SetMaskedHandling(255, 0)",
                  "IMethodRuntime.SetHandling(0)",
                  "IMethodRuntime.SetMaskedHandlingEx(255, 0)",
                  "IMethodRuntime.SetHandlingEx(0)",
                  "IMethodRuntime.Acknowledge(\"Setting fld dev output to 4mA\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 4.0)",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.RemoveAbortMethod(\"return_to_normal\")",
                  "IMethodRuntime.AddAbortMethod(\"leave_fixed_current_mode\")",
                  "IMethodRuntime.VariableId(\"flow_analog_value\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.GetDevVarValue(\"Enter meter value\", null, \"flow_analog_value\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Send(45, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 4.0)",
                  "IMethodRuntime.SelectFromList(\"Fld dev output %0 mA equal to reference meter?\", [1, 0], "
                  "\"Yes;No\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Acknowledge(\"Setting fld dev output to 20mA\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 20.0)",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.GetDevVarValue(\"Enter meter value\", null, \"flow_analog_value\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Send(46, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 20.0)",
                  "IMethodRuntime.SelectFromList(\"Fld dev output %0 mA equal to reference meter?\", [1, 0], "
                  "\"Yes;No\")",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.ProcessAbort()",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.AbortMethods()",
                  "IMethodRuntime.AssignFloat(\"flow_analog_value\", 0.0)",
                  "IMethodRuntime.SetHandling(0)",
                  "IMethodRuntime.SetHandlingEx(0)",
                  "IMethodRuntime.SetMaskedHandling(255, 0)",
                  "IMethodRuntime.SetMaskedHandlingEx(255, 0)",
                  "IMethodRuntime.Delay(3, \"Returning fld dev to original output\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Send(40, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.LastResult()",
                  "IMethodRuntime.Acknowledge(\"NOTE-Loop may be returned to automatic control\", null)",
                  "IMethodRuntime.Aborted()",
              }));
}

// Command 48 is answered with two status bytes. 0x81 has bits 0 and 7 set, giving masks 1 and 128
// on xmtr_specific_status_0; 0x02 gives mask 2 on xmtr_specific_status_1. Clear bits produce no
// display call.
TEST_F(MethodBodyTest, MasterResetRelaxesNoAnswerHandlingAfterTheResetAndReportsBitsLowestFirst) {
  // This reply reaches the body through GetMoreStatus, not Send, which is why the expected list
  // holds no Send for command 48.
  device.reply(48, {{true, 0, {0x81, 0x02}}});
  // SetHandlingOption comes after the reset command and the wait, so command 42 still runs under
  // the earlier handling and only the status request sees the changed one. The body ends without
  // ProcessAbort, so return_to_normal is listed but does not run.
  EXPECT_THAT(runtime_calls(run(L"flow_master_reset").calls),
              ElementsAreArray(Lines{
                  "IMethodRuntime.AddAbortMethod(\"return_to_normal\")",
                  "IMethodRuntime.Acknowledge(\"About to reset the slave device  NOTE-Loop should be removed from "
                  "automatic control|049Reset des Messgeraetes wird durchgefuehrt  HINWEIS-Automatische Kontrolle "
                  "abschalten\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Send(42, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.Delay(3, \"Reset in progress, please wait|049Reset wird durchgefuehrt, bitte "
                  "warten\", null)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.SetHandlingOption(2)",
                  "IMethodRuntime.GetMoreStatus(IMethodCharArray#, IMethodCharArray#)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.LastResult()",
                  "IMethodRuntime.DisplayXmtrStatus(\"xmtr_specific_status_0\", 1)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.DisplayXmtrStatus(\"xmtr_specific_status_0\", 128)",
                  "IMethodRuntime.Aborted()",
                  "IMethodRuntime.DisplayXmtrStatus(\"xmtr_specific_status_1\", 2)",
                  "IMethodRuntime.Aborted()",
              }));
}

// Covers the hand-over that the filtered master reset test leaves out. At the first prompt x and
// slen1 are both 0; unlike in loop_test, no text length has been stored yet.
TEST_F(MethodBodyTest, MasterResetHandsOverItsLocalsWithTheBitMaskAsItStands) {
  // Two zero bytes carry no status bits, so the run has no bits to display after the part examined
  // here.
  device.reply(48, {{true, 0, {0x00, 0x00}}});
  const Lines calls = run(L"flow_master_reset").calls;
  // Skips the five calls made before the first hand-over and takes seven: six locals and the
  // SetLocals that closes them. Both bounds depend on the body's declarations and have to move
  // with them.
  const Lines first_prompt(calls.begin() + 5, calls.begin() + 12);
  EXPECT_THAT(first_prompt, ElementsAreArray(locals_map({{"status", "IMethodCharArray#"},
                                                         {"xmtr_status", "IMethodCharArray#"},
                                                         {"var_id", "[0]"},
                                                         {"x", "0"},
                                                         {"disp_string1", "IMethodCharArray#"},
                                                         {"slen1", "0"}})));
}

// The body declares a status array but shows no text prompt, so nothing is handed over;
// DisplayResponseStatus does not cause a hand-over either. The full trace is compared, because the
// filtered one would hide a stray SetLocals.
TEST_F(MethodBodyTest, ClearingTheConfigurationFlagHandsOverNoLocals) {
  // Code 7 makes the body take its reporting path: it reads the first status element and passes
  // the code on with command 38. All four handling settings precede the send, so they already
  // apply to it.
  device.reply(38, {{true, 7}});
  EXPECT_THAT(
      run(L"__QIR__ResetCCFMethod").calls,
      ElementsAre("IMethodCharArray.Size(3)", "IComponentModel.CreateMethodRuntime(null, \"__QIR__ResetCCFMethod\")",
                  "IMethodRuntime.SetHandling(0)", "IMethodRuntime.SetHandlingEx(0)",
                  "IMethodRuntime.SetMaskedHandling(255, 0)", "IMethodRuntime.SetMaskedHandlingEx(255, 0)",
                  "IMethodRuntime.Send(38, IMethodCharArray#)", "IMethodRuntime.Aborted()",
                  "IMethodCharArray.Element(0)", "IMethodRuntime.DisplayResponseStatus(38, 7)",
                  "IMethodRuntime.Aborted()"));
}

// The unfiltered trace shows a single call: no prompt, no command and no abort check follow the
// creation of the runtime.
TEST_F(MethodBodyTest, TheEditNoticeOnlyTakesARuntime) {
  EXPECT_THAT(run(L"give_update_notice").calls,
              ElementsAre("IComponentModel.CreateMethodRuntime(null, \"give_update_notice\")"));
}

}  // namespace
}  // namespace qirtest
