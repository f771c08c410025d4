// The host's method runtime against a scripted device and a script of answers.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/create.h"
#include "qirhart/objects/item_objects.h"
#include "tests/support/method_harness.h"
#include "tools/qirhost/engine/json/event_json.h"

namespace {

using hart::CommandOutcome;
using qirtest::MethodHarness;

// An array as a method body hands it to the runtime, made in the harness's session.
host::Ptr<host::IMethodCharArray> char_array(MethodHarness& h, std::int32_t size) {
  // The guard needs a name: as a temporary it would end with this statement, before the array is
  // created and sized.
  const auto in_call = h.host.in_call();
  auto array = platform::create<host::IMethodCharArray>();
  array->Size(size);
  return array;
}

// Each call starts a new method body and so writes a "method" event, which is why tests that look
// at all lines find their own first event at index 1. The run lasts as long as the returned
// pointer, so tests use a block to end it.
host::Ptr<host::IMethodRuntime> runtime_of(MethodHarness& h, const wchar_t* method = L"m") {
  return h.service.create_runtime(nullptr, method);
}

TEST(MethodRuntime, SendFillsTheStatusBytesAndAResponseCodeDoesNotAbort) {
  MethodHarness h;
  // The reply has response code 3 and device status 0x40. They land in elements 0 and 1 of the
  // status array, and the event shows the second in decimal, as 64. Send still returns 0, because
  // a device that answers with an error code has answered.
  h.device.answer(40, 3, 0x40);
  auto rt = runtime_of(h);
  auto status = char_array(h, 3);
  EXPECT_EQ(rt->Send(40, status), 0);
  EXPECT_EQ(status->Element(0), 3);
  EXPECT_EQ(status->Element(1), 0x40);
  EXPECT_EQ(rt->LastResult(), 0);
  EXPECT_FALSE(host::from_vbool(rt->Aborted()));
  EXPECT_EQ(h.events("send").at(0).dump(), R"({"event":"send","command":40,"response_code":3,"device_status":64})");
}

struct SilenceCase {
  const char* what;
  bool option_2;
  bool aborted;
};

TEST(MethodRuntime, ADeviceThatDoesNotAnswerAbortsUnlessOption2IsInForce) {
  // Both rows run the same commands and both end with last result -3; the handling option alone
  // decides whether the silence also sets the abort flag.
  const SilenceCase cases[] = {{"default handling", false, true}, {"handling option 2", true, false}};
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    MethodHarness h;
    h.device.answer(42, 0, 0);
    h.device.silent(48);
    auto rt = runtime_of(h);
    auto status = char_array(h, 3);
    auto more = char_array(h, 25);
    // Command 42 is answered, so the failure below belongs to command 48 and its event is the
    // second send, at index 1.
    rt->Send(42, status);
    if (c.option_2) rt->SetHandlingOption(2);
    rt->GetMoreStatus(status, more);
    EXPECT_EQ(rt->LastResult(), -3);
    EXPECT_EQ(host::from_vbool(rt->Aborted()), c.aborted);
    EXPECT_EQ(h.events("send").at(1).dump(),
              R"({"event":"send","command":48,"response_code":null,"device_status":null})");
    // A failed send sets the flag without writing an abort event, even in the row that aborts.
    EXPECT_TRUE(h.events("abort").empty());
  }
}

TEST(MethodRuntime, ARequestTheHostCannotBuildAbortsWithALogLine) {
  MethodHarness h;
  h.device.unbuildable(40);
  auto rt = runtime_of(h);
  // Option 2 spares the run when a device is silent, but not here: a request that cannot be built
  // gives -2 instead of -3 and aborts all the same.
  rt->SetHandlingOption(2);
  rt->SendCommand(40);
  EXPECT_EQ(rt->LastResult(), -2);
  EXPECT_TRUE(host::from_vbool(rt->Aborted()));
  EXPECT_TRUE(h.device.sent().empty());
  auto logs = h.events("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0]["text"].get<std::string>().find("command 40 not sent"), std::string::npos);
  // The attempt is still recorded as a send event, with null for the reply, although the device's
  // list of sent commands is empty.
  EXPECT_EQ(h.events("send").at(0)["response_code"], nullptr);
}

TEST(MethodRuntime, AssignmentsTravelWithLaterSendsOfTheSameRunOnly) {
  MethodHarness h;
  // 12.0 is the host's own value and 4.0 the run's, so each check below can tell which of the two
  // was sent or kept.
  h.host.set_value(L"flow_analog_value", 12.0);
  {
    auto rt = runtime_of(h);
    rt->AssignFloat(L"flow_analog_value", 4.0);
    rt->AssignInt(L"variable_array_index", 23);
    // The run reads back its own assignment before anything is saved.
    EXPECT_EQ(rt->IntValue(L"variable_array_index"), 23);
    rt->SendCommand(40);
  }
  ASSERT_EQ(h.device.sent().size(), 1u);
  EXPECT_EQ(h.device.sent()[0].values.get(L"flow_analog_value"), host::Variant(4.0));
  EXPECT_EQ(h.device.sent()[0].values.get(L"variable_array_index"), host::Variant(std::int32_t{23}));
  // Not saved: the host keeps its own values, and the next run starts from them.
  EXPECT_EQ(h.host.value(L"flow_analog_value"), host::Variant(12.0));
  // The first run ended with its block. This one has no assignments, so the second command, at
  // index 1, carries 12.0 again.
  auto next = runtime_of(h);
  next->SendCommand(40);
  EXPECT_EQ(h.device.sent()[1].values.get(L"flow_analog_value"), host::Variant(12.0));
  EXPECT_EQ(h.events("assign").at(0).dump(), R"({"event":"assign","variable":"flow_analog_value","value":4.0})");
}

TEST(MethodRuntime, SaveValuesKeepsWhatTheRunAssigned) {
  MethodHarness h;
  h.host.set_value(L"header_state", std::int16_t{0});
  {
    auto rt = runtime_of(h);
    rt->AssignInt(L"header_state", 1);
    // The value is copied as the run sees it: header_state is already 1 here although the host
    // still holds 0, so header_status becomes 1 as well.
    rt->AssignVariable(L"header_status", L"header_state");
    rt->SaveValues();
  }
  // Compared as doubles, so the check rests on the number and not on the type in which it is
  // stored.
  EXPECT_EQ(host::to_double(h.host.value(L"header_state")), 1);
  EXPECT_EQ(host::to_double(h.host.value(L"header_status")), 1);
  EXPECT_EQ(h.events("assign").at(1).dump(), R"({"event":"assign","variable":"header_status","value":1})");
}

TEST(MethodRuntime, WhatTheDeviceAnswersReachesTheHostsValues) {
  // Without SaveValues the run's assignment is dropped, but the answer is the device's state: also where
  // it equals the value the run assigned.
  for (double assigned : {3.0, 4.0}) {
    MethodHarness h;
    // The start value differs from both assigned values and from the reply, so a final 4.0 shows
    // that the host's value was written.
    h.host.set_value(L"flow_analog_value", 12.0);
    h.device.reply_values(40, {{L"flow_analog_value", 4.0}});
    {
      auto rt = runtime_of(h);
      rt->AssignFloat(L"flow_analog_value", assigned);
      rt->SendCommand(40);
      EXPECT_EQ(host::to_double(rt->IntValue(L"flow_analog_value")), 4) << assigned;
    }
    EXPECT_EQ(h.host.value(L"flow_analog_value"), host::Variant(4.0)) << assigned;
  }
}

TEST(MethodRuntime, AnEnteredValueIsTypedForItsVariableAndSent) {
  // The answers are taken in order. The bare 4 becomes the double 4.0 because its variable is a
  // float; the quoted answer is text and loses its quotes.
  MethodHarness h({"4", "\"TAG 2\""});
  auto rt = runtime_of(h);
  rt->GetDevVarValue(L"Enter meter value", nullptr, L"flow_analog_value");
  rt->GetDevVarValue(L"Tag", nullptr, L"tag");
  rt->SendCommand(45);
  EXPECT_EQ(h.device.sent().at(0).values.get(L"flow_analog_value"), host::Variant(4.0));
  EXPECT_EQ(h.device.sent().at(0).values.get(L"tag"), host::Variant(std::wstring(L"TAG 2")));
  EXPECT_EQ(h.events("input").at(0).dump(),
            R"({"event":"input","text":"Enter meter value","variable":"flow_analog_value","value":4.0})");
  EXPECT_FALSE(host::from_vbool(rt->Aborted()));
}

// A cancelled prompt: its own event first (with no answer), then the user's abort.
struct CancelCase {
  const char* what;
  std::vector<std::string> answers;
  // The number of the prompt to cancel, counted from 1. With nullopt nothing is cancelled, and the
  // prompt fails because the script has no answer left.
  std::optional<int> cancel_at;
  // The lambdas in the table capture nothing, so they convert to a plain function pointer; the
  // runtime has to come in as the argument.
  void (*prompt)(host::IMethodRuntime&);
  const char* event;
};

TEST(MethodRuntime, ACancelledPromptAbortsTheMethod) {
  // Selection and value entry appear twice: once cancelled although an answer is waiting, once
  // with no answer at all. Both must look the same from outside, with -1 as the choice or null as
  // the value.
  const CancelCase cases[] = {
      {"acknowledge",
       {},
       1,
       [](host::IMethodRuntime& rt) { rt.Acknowledge(L"A", nullptr); },
       R"({"event":"acknowledge","text":"A"})"},
      {"delay",
       {},
       1,
       [](host::IMethodRuntime& rt) { rt.Delay(3, L"D", nullptr); },
       R"({"event":"delay","seconds":3,"text":"D"})"},
      {"selection",
       {"1"},
       1,
       [](host::IMethodRuntime& rt) { EXPECT_EQ(rt.SelectFromList(L"S", nullptr, L"a;b"), -1); },
       R"({"event":"select","text":"S","options":["a","b"],"choice":-1})"},
      {"selection without answer",
       {},
       std::nullopt,
       [](host::IMethodRuntime& rt) { EXPECT_EQ(rt.SelectFromList(L"S", nullptr, L"a;b"), -1); },
       R"({"event":"select","text":"S","options":["a","b"],"choice":-1})"},
      {"value entry",
       {"2.5"},
       1,
       [](host::IMethodRuntime& rt) { rt.GetDevVarValue(L"V", nullptr, L"flow_analog_value"); },
       R"({"event":"input","text":"V","variable":"flow_analog_value","value":null})"},
      {"value entry without answer",
       {},
       std::nullopt,
       [](host::IMethodRuntime& rt) { rt.GetDevVarValue(L"V", nullptr, L"flow_analog_value"); },
       R"({"event":"input","text":"V","variable":"flow_analog_value","value":null})"},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.what);
    MethodHarness h(c.answers, c.cancel_at);
    h.host.set_value(L"flow_analog_value", 12.0);
    auto rt = runtime_of(h);
    c.prompt(*rt);
    EXPECT_TRUE(host::from_vbool(rt->Aborted()));
    auto lines = h.lines();
    // The three lines are the method event, the prompt's own event and the abort. There is no end
    // event yet because rt is still alive. ASSERT guards the indexing below.
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], c.event);
    EXPECT_EQ(lines[2], R"({"event":"abort","by":"user"})");
    // A cancelled entry leaves the variable as it was.
    EXPECT_EQ(h.host.value(L"flow_analog_value"), host::Variant(12.0));
  }
}

TEST(MethodRuntime, CancelAtCountsPromptsOfEveryKind) {
  // Prompt 1 is the acknowledgement and prompt 2 the delay, and neither takes an answer. Prompt 3
  // takes "1", prompt 4 is cancelled, and prompt 5 takes "0" although the run is already aborted.
  MethodHarness h({"1", "0"}, 4);
  auto rt = runtime_of(h);
  rt->Acknowledge(L"1", nullptr);
  rt->Delay(2, L"2", nullptr);
  EXPECT_EQ(rt->SelectFromList(L"3", nullptr, L"a;b"), 1);
  EXPECT_FALSE(host::from_vbool(rt->Aborted()));
  EXPECT_EQ(rt->SelectFromList(L"4", nullptr, L"a;b"), -1);
  EXPECT_TRUE(host::from_vbool(rt->Aborted()));
  // The cancelled prompt took no answer; the next one takes it.
  EXPECT_EQ(rt->SelectFromList(L"5", nullptr, L"a;b"), 0);
  // Messages are not prompts.
  rt->DisplayResponseStatus(40, 3);
  // Five prompts: the cancelled one counts, the response status does not.
  EXPECT_EQ(h.user.prompts(), 5);
}

TEST(MethodRuntime, AnAnswerThatDoesNotFitIsAnError) {
  // Two options have the indexes 0 and 1, so 2 is out of range. It throws instead of passing for a
  // cancelled prompt, which keeps a mistake in the script apart from a user's abort.
  MethodHarness h({"2"});
  auto rt = runtime_of(h);
  EXPECT_THROW(rt->SelectFromList(L"S", nullptr, L"a;b"), qirhart::runtime::ScriptError);
  MethodHarness g({"abc"});
  auto other = runtime_of(g);
  EXPECT_THROW(other->GetDevVarValue(L"V", nullptr, L"flow_analog_value"), qirhart::runtime::ScriptError);
}

// A value entry the variable does not accept ends the script with the reason, before anything is sent.
struct RefusedEntry {
  const wchar_t* variable;
  const char* answer;
  // Only a part of the message; it is searched for, so text around it may change.
  const char* reason;
};

TEST(MethodRuntime, AnEnteredValueIsCheckedAgainstItsVariable) {
  // Each row breaks one rule: 1e39 is beyond the largest float, about 3.4e38; quoted text is no
  // number even if it starts with one; 12 characters exceed 8; 7 is not in the list of units; 16
  // lies just above 15 and 0 just below 0.01.
  const RefusedEntry cases[] = {
      {L"flow_analog_value", "1e39", "flow_analog_value must be a number a single float holds"},
      {L"flow_analog_value", "\"4 mA\"", "flow_analog_value needs a number"},
      {L"tag", "\"TOOLONGTAG12\"", "tag holds at most 8 characters (12 given)"},
      {L"flow_units", "7", "flow_units must be one of 24 \"L/s\""},
      {L"polling_address", "16", "polling_address must be between 0 and 15"},
      {L"flow_damping_value", "0", "flow_damping_value must be between 0.01 and 100 s"},
  };
  for (const auto& c : cases) {
    MethodHarness h({c.answer});
    auto rt = runtime_of(h);
    // Caught by hand instead of with EXPECT_THROW because the message matters too. Reaching
    // ADD_FAILURE means that the value was accepted.
    try {
      rt->GetDevVarValue(L"V", nullptr, c.variable);
      ADD_FAILURE() << c.answer << " was taken";
    } catch (const qirhart::runtime::ScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    // A refused value leaves no input event, unlike a cancelled entry, which writes one with null.
    EXPECT_TRUE(h.events("input").empty());
  }
  // The counterpart to the table: a listed unit and a tag of four characters are accepted, and the
  // call returns 0.
  MethodHarness fits({"19", "\"ft-7\""});
  auto rt = runtime_of(fits);
  EXPECT_EQ(rt->GetDevVarValue(L"V", nullptr, L"flow_units"), 0);
  EXPECT_EQ(rt->GetDevVarValue(L"V", nullptr, L"tag"), 0);
}

TEST(MethodRuntime, PromptsAreShownInTheChosenLanguageWithTheVariablesValue) {
  MethodHarness h({"2"}, std::nullopt, "de");
  h.host.set_value(L"flow_analog_value", 4.0);
  auto rt = runtime_of(h);
  // The placeholder %0 stands for the first entry of this list. An id is not 0, and asking again
  // for the same name gives the same id.
  std::vector<std::int32_t> ids = {rt->VariableId(L"flow_analog_value")};
  EXPECT_NE(ids[0], 0);
  EXPECT_EQ(rt->VariableId(L"flow_analog_value"), ids[0]);
  rt->Acknowledge(
      L"Fld dev output is fixed at %0 mA|fr|La sortie de l'instrument est fixée à %0 mA|de|Ausgang "
      L"Feldgerät fest auf %0 mA",
      &ids);
  // The answer "2" counts from 0 in the list of the chosen language, so it means "Anderer Wert".
  rt->SelectFromList(L"Choose|de|Wählen", &ids,
                     L"4mA;20mA;Other;End|fr|4mA;20mA;Autre;Fin|de|4mA;20mA;Anderer Wert;Ende");
  rt->Delay(2, L"Reset in progress, please wait|049Reset wird durchgefuehrt, bitte warten", nullptr);
  // An assignment made by the run shows at once.
  rt->AssignFloat(L"flow_analog_value", 20.0);
  // The same ids now give 20.00. The first acknowledgement keeps 4.00, since its event holds the
  // finished text.
  rt->Acknowledge(L"%0 mA", &ids);
  // The display format of flow_analog_value (".2f") as the component gives it.
  EXPECT_EQ(h.events("acknowledge").at(0)["text"], "Ausgang Feldgerät fest auf 4.00 mA");
  EXPECT_EQ(h.events("select").at(0).dump(),
            R"({"event":"select","text":"Wählen","options":["4mA","20mA","Anderer Wert","Ende"],"choice":2})");
  EXPECT_EQ(h.events("delay").at(0)["text"], "Reset wird durchgefuehrt, bitte warten");
  EXPECT_EQ(h.events("acknowledge").at(1)["text"], "20.00 mA");
  EXPECT_EQ(qirtest::utf8(rt->LanguageText(L"Output|fr|Sortie|de|Ausgang|kt|syuturyoku")), "Ausgang");
}

TEST(MethodRuntime, ResponseAndStatusTextsComeFromTheComponentsDefinitions) {
  MethodHarness h({}, std::nullopt, "de");
  auto rt = runtime_of(h);
  rt->DisplayResponseStatus(40, 3);
  // Code 99 has no definition for this command, so the text falls back to an English one with the
  // number in it, even though the language is "de".
  rt->DisplayResponseStatus(40, 99);
  auto responses = h.events("response_status");
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0].dump(), R"({"event":"response_status","command":40,"code":3,"text":"Wert war zu hoch"})");
  EXPECT_EQ(responses[1]["text"], "Unknown response code 99");

  MethodHarness english;
  auto other = runtime_of(english);
  // Variable and bit together select the text, and the default harness gives it in English.
  other->DisplayXmtrStatus(L"xmtr_specific_status_0", 1);
  other->DisplayXmtrStatus(L"xmtr_specific_status_1", 2);
  auto bits = english.events("xmtr_status");
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(
      bits[0].dump(),
      R"({"event":"xmtr_status","variable":"xmtr_specific_status_0","bit":1,"text":"Positive zero return active"})");
  EXPECT_EQ(bits[1]["text"], "Intercard communications error");
}

TEST(MethodRuntime, TheAbortListKeepsItsOrder) {
  MethodHarness h;
  auto rt = runtime_of(h);
  // return_to_normal is added twice and removed once, yet none of it is left: the count is 2 and
  // the other two keep the order in which they were added. Removing a name that is not in the list
  // returns false and changes nothing.
  rt->AddAbortMethod(L"return_to_normal");
  rt->AddAbortMethod(L"leave_fixed_current_mode");
  rt->AddAbortMethod(L"return_to_normal");
  rt->AddAbortMethod(L"warning_message");
  EXPECT_TRUE(host::from_vbool(rt->RemoveAbortMethod(L"return_to_normal")));
  EXPECT_FALSE(host::from_vbool(rt->RemoveAbortMethod(L"loop_test")));
  auto list = rt->AbortMethods();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Item(0)->Name(), L"leave_fixed_current_mode");
  EXPECT_EQ(list->Item(0)->Kind(), 4);
  EXPECT_EQ(list->Item(1)->Name(), L"warning_message");
  EXPECT_EQ(list->Item(1)->Kind(), 4);
}

TEST(MethodRuntime, ProcessAbortIsFinal) {
  // The answer lets the later selection succeed; without one it would abort as the user's and blur
  // what is tested.
  MethodHarness h({"0"});
  auto rt = runtime_of(h);
  EXPECT_FALSE(host::from_vbool(rt->Aborted()));
  rt->ProcessAbort();
  rt->SelectFromList(L"S", nullptr, L"a;b");
  EXPECT_TRUE(host::from_vbool(rt->Aborted()));
  // The abort stands directly after the method event, so it was written by ProcessAbort itself,
  // before the selection, and names the method as its cause.
  EXPECT_EQ(h.lines().at(1), R"({"event":"abort","by":"method"})");
}

TEST(MethodRuntime, GetMoreStatusFillsTheWholeStatusArrayFromCommand48) {
  MethodHarness h;
  // The four data bytes are fewer than the 25 elements of the array, so the test covers both the
  // copied part and the rest.
  h.device.queue(48, hart::CommandOutcome{true, 0, 0x10, {0x81, 0x02, 0x00, 0x04}, {}, {}});
  auto rt = runtime_of(h);
  auto status = char_array(h, 3);
  auto more = char_array(h, 25);
  // Fills the array with other bytes first; otherwise the zeros expected from element 4 on could
  // simply be what a new array holds.
  more->SetText(L"stale bytes that must go");
  EXPECT_EQ(rt->GetMoreStatus(status, more), 0);
  EXPECT_EQ(status->Element(0), 0);
  EXPECT_EQ(status->Element(1), 0x10);
  EXPECT_EQ(more->Element(0), 0x81);
  EXPECT_EQ(more->Element(1), 0x02);
  EXPECT_EQ(more->Element(3), 0x04);
  for (int i = 4; i < 25; ++i) EXPECT_EQ(more->Element(i), 0) << i;
  // The test sends nothing itself: GetMoreStatus issues command 48.
  EXPECT_EQ(h.device.sent().at(0).command, 48);
}

TEST(MethodRuntime, EachBodyIsAMethodEventAndItsReleaseTheEnd) {
  MethodHarness h;
  {
    // The nested body starts while the outer one is alive and is marked in_abort. Its own braces
    // release it first, so the ends come in reverse order of the starts.
    auto outer = runtime_of(h, L"loop_test");
    { auto nested = runtime_of(h, L"return_to_normal"); }
  }
  EXPECT_EQ(h.lines(), (std::vector<std::string>{
                           R"({"event":"method","name":"loop_test","in_abort":false})",
                           R"({"event":"method","name":"return_to_normal","in_abort":true})",
                           R"({"event":"end","name":"return_to_normal"})",
                           R"({"event":"end","name":"loop_test"})",
                       }));
}

TEST(MethodRuntime, TheTranscriptIsOneJsonObjectPerLine) {
  // The transcript is driven directly, without a runtime. Each object is closed by a newline, the
  // last one too, so the output can be read line by line.
  std::ostringstream out;
  qirhost::JsonLinesTranscript transcript(out);
  transcript.event(qirhart::runtime::AcknowledgeEvent{"Meßkreistest"});
  transcript.event(qirhart::runtime::EndEvent{"loop_test"});
  EXPECT_EQ(out.str(),
            "{\"event\":\"acknowledge\",\"text\":\"Meßkreistest\"}\n{\"event\":\"end\",\"name\":\"loop_test\"}\n");
}

}  // namespace
