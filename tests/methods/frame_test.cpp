// The execution frame, exercised by small bodies of its own on the host's method runtime: locals and the
// order in which a body meets the runtime, abort checks, the abort protocol and the analog value name.
#include "methods/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/support/method_harness.h"
#include "tests/support/trace_shapes.h"

namespace {

using component::methods::Body;
using component::methods::BodyCall;
using component::methods::CharArray;
using component::methods::Frame;
using component::methods::Ids;
using qirtest::MethodHarness;
using qirtest::without_numbers;

// What the bodies below did, in order, and the bodies the test dispatcher knows.
std::vector<std::string> steps;
std::map<std::wstring, Body> bodies;

// The suffix records how the body was started, so an expected list can tell a method run by the
// abort protocol from one run directly.
void step(const Frame& f, const std::string& what) { steps.push_back(what + (f.in_abort() ? " (in abort)" : "")); }

// The data model's dispatch, over the test bodies.
void dispatch(std::wstring_view name, const component::Kernel& kernel, const component::Model& model,
              const host::Ptr<host::IObject>& context, host::VBool& in_abort) {
  // The map is keyed by std::wstring, so the view is copied for the lookup. An unknown name
  // returns without a step or an error; a misspelt abort method would show up only as a missing
  // step.
  auto found = bodies.find(std::wstring(name));
  if (found == bodies.end()) return;
  // Passing dispatch itself lets the frame start abort methods by name through this same table,
  // with their own in-abort flag.
  component::methods::run_body(found->second,
                               {found->first, kernel, model, context, host::from_vbool(in_abort), &dispatch});
}

// Starts a body by name without going through ExecuteMethodBody. With in_abort set, the body
// behaves as if the abort protocol had started it.
void run(MethodHarness& h, const std::wstring& name, bool in_abort = false) {
  host::VBool flag = host::to_vbool(in_abort);
  // Held in a named variable so that it lives until dispatch has returned; an unnamed temporary
  // would be gone before the body starts.
  const auto in_call = h.host.in_call();  // bodies run here, not through the host's data model
  dispatch(name, h.host.kernel(), h.host.component_model(), nullptr, flag);
}

class FrameTest : public ::testing::Test {
 protected:
  // Steps and bodies are file-wide, so both are emptied before each test. The three undo bodies
  // are registered again here, and each test adds its own "main".
  void SetUp() override {
    steps.clear();
    bodies.clear();
    // The prompt between its two steps shows that an abort method carries on past an abort check
    // although the runtime is already aborted.
    bodies[L"undo_first"] = [](Frame& f) {
      f.obtain_runtime();
      step(f, "undo_first");
      f.acknowledge(L"first undone");
      step(f, "undo_first done");
    };
    bodies[L"undo_second"] = [](Frame& f) {
      f.obtain_runtime();
      step(f, "undo_second");
    };
    // Listed and then removed again by the test of the list order, so its step must not appear
    // there.
    bodies[L"undo_never"] = [](Frame& f) {
      f.obtain_runtime();
      step(f, "undo_never");
    };
  }
};

// Adding never, second, first and then removing never leaves second, first. They run in that
// order, neither reversed nor sorted by name.
TEST_F(FrameTest, AbortRunsTheAbortMethodsInListOrderThenEndsTheBody) {
  MethodHarness h;
  bodies[L"main"] = [](Frame& f) {
    auto& rt = f.obtain_runtime();
    rt.AddAbortMethod(L"undo_never");
    rt.AddAbortMethod(L"undo_second");
    rt.AddAbortMethod(L"undo_first");
    rt.RemoveAbortMethod(L"undo_never");
    step(f, "before");
    // In a body that is not itself an abort method this call does not return, so the step "after"
    // is never recorded.
    f.process_abort();
    step(f, "after");
  };
  run(h, L"main");
  EXPECT_EQ(steps, (std::vector<std::string>{"before", "undo_second (in abort)", "undo_first (in abort)",
                                             "undo_first done (in abort)"}));
  // The transcript nests the same way: both abort methods start and end before the "end" of main.
  // The abort is attributed to the method, since the body asked for it and not the user.
  EXPECT_EQ(h.lines(), (std::vector<std::string>{
                           R"({"event":"method","name":"main","in_abort":false})",
                           R"({"event":"abort","by":"method"})",
                           R"({"event":"method","name":"undo_second","in_abort":true})",
                           R"({"event":"end","name":"undo_second"})",
                           R"({"event":"method","name":"undo_first","in_abort":true})",
                           R"({"event":"acknowledge","text":"first undone"})",
                           R"({"event":"end","name":"undo_first"})",
                           R"({"event":"end","name":"main"})",
                       }));
}

// The harness cancels at the second prompt. The acknowledge passes and its step is recorded; the
// delay is prompt two, so the check behind it runs undo_second and "after two" is never reached.
TEST_F(FrameTest, AUserCancelEndsTheBodyAtTheCheckAfterThePrompt) {
  MethodHarness h({}, 2);
  bodies[L"main"] = [](Frame& f) {
    auto& rt = f.obtain_runtime();
    rt.AddAbortMethod(L"undo_second");
    f.acknowledge(L"one");
    step(f, "after one");
    f.delay(3, L"two");
    step(f, "after two");
  };
  run(h, L"main");
  EXPECT_EQ(steps, (std::vector<std::string>{"after one", "undo_second (in abort)"}));
}

// Both ways of stopping are tried with the in-abort flag set: a user cancel at prompt one and an
// explicit process_abort. The body continues after each, and undo_second stays unrun although it
// is listed, so abort methods do not start one another.
TEST_F(FrameTest, ABodyRunningAsAbortMethodNeverStopsAtAChecks) {
  MethodHarness h({}, 1);
  bodies[L"main"] = [](Frame& f) {
    auto& rt = f.obtain_runtime();
    rt.AddAbortMethod(L"undo_second");
    f.acknowledge(L"cancelled");  // the user cancels here
    step(f, "after cancel");
    f.process_abort();
    step(f, "end");
  };
  run(h, L"main", true);
  EXPECT_EQ(steps, (std::vector<std::string>{"after cancel (in abort)", "end (in abort)"}));
}

// Each operation that may involve the user or the device is followed by the check; nothing else is.
struct CheckedOperation {
  // The runtime method as the trace spells it, without the "IMethodRuntime." prefix; it also
  // labels failures.
  const char* name;
  // Every entry receives both arrays, though only Send and GetMoreStatus use them, so that one
  // signature fits the whole table.
  void (*call)(Frame&, const CharArray& status, const CharArray& more);
};

// Two tests walk this table: one looks for the check in the trace, the other confirms that the
// check really ends the body. An operation added here is covered by both.
const CheckedOperation kChecked[] = {
    {"Acknowledge", [](Frame& f, const CharArray&, const CharArray&) { f.acknowledge(L"text"); }},
    {"Delay", [](Frame& f, const CharArray&, const CharArray&) { f.delay(2, L"text"); }},
    {"SelectFromList",
     [](Frame& f, const CharArray&, const CharArray&) { f.select_from_list(L"text", nullptr, L"a;b"); }},
    {"GetDevVarValue",
     [](Frame& f, const CharArray&, const CharArray&) { f.get_dev_var_value(L"text", nullptr, L"flow_value"); }},
    {"Send", [](Frame& f, const CharArray& status, const CharArray&) { f.send(38, status); }},
    {"SendCommand", [](Frame& f, const CharArray&, const CharArray&) { f.send_command(38); }},
    {"GetMoreStatus",
     [](Frame& f, const CharArray& status, const CharArray& more) { f.get_more_status(status, more); }},
    {"DisplayResponseStatus", [](Frame& f, const CharArray&, const CharArray&) { f.display_response_status(40, 3); }},
    {"DisplayXmtrStatus",
     [](Frame& f, const CharArray&, const CharArray&) { f.display_xmtr_status(L"xmtr_specific_status_0", 1); }},
    {"VariableId", [](Frame& f, const CharArray&, const CharArray&) { f.variable_id(L"flow_analog_value"); }},
    {"ProcessAbort", [](Frame& f, const CharArray&, const CharArray&) { f.process_abort(); }},
};

// The bodies take only a Frame, so the operation under test reaches them through this pointer. It
// has to be set before each run, because the bodies call through it without a null test.
const CheckedOperation* current_operation = nullptr;

// Arrays are declared before the runtime is obtained, the order the generated trace is expected to
// show. undo_second is listed so that an operation that aborts has something to run.
void body_with_one_operation(Frame& f) {
  auto status = f.char_array(L"status", 3);
  auto more = f.char_array(L"xmtr_status", 25);
  auto& rt = f.obtain_runtime();
  rt.AddAbortMethod(L"undo_second");
  current_operation->call(f, status, more);
  step(f, "continued");
}

TEST_F(FrameTest, TheCheckFollowsEachUserOrDeviceOperation) {
  for (const CheckedOperation& operation : kChecked) {
    SCOPED_TRACE(operation.name);
    current_operation = &operation;
    bodies[L"main"] = &body_with_one_operation;
    // A fresh harness gives each operation an unused set of answers. Only the list and value
    // prompts need one, and the first, "0", suits both: index 0 of "a;b" or the number 0.
    MethodHarness h({"0", "1.5"});
    auto calls = h.host.trace([&] { run(h, L"main"); });
    // The opening parenthesis belongs to the prefix; without it "Send" would also match
    // "SendCommand".
    auto at = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
      return call.rfind(std::string("IMethodRuntime.") + operation.name + "(", 0) == 0;
    });
    ASSERT_NE(at, calls.end());
    // Guards the next line, which dereferences the call after the operation.
    ASSERT_NE(at + 1, calls.end());
    EXPECT_EQ(*(at + 1), "IMethodRuntime.Aborted()");
  }
}

// The runtime is already aborted when the operation is called, so its check must end the body even
// though the operation itself has nothing to cancel.
TEST_F(FrameTest, AnAbortedRuntimeEndsTheBodyAtTheNextCheckedOperation) {
  for (const CheckedOperation& operation : kChecked) {
    SCOPED_TRACE(operation.name);
    // SetUp runs once per test, not once per pass, so steps from the previous operation have to be
    // cleared here.
    steps.clear();
    current_operation = &operation;
    bodies[L"main"] = [](Frame& f) {
      auto status = f.char_array(L"status", 3);
      auto more = f.char_array(L"xmtr_status", 25);
      auto& rt = f.obtain_runtime();
      rt.AddAbortMethod(L"undo_second");
      // Called on the runtime directly, not through the frame. The runtime is marked as aborted,
      // but no check follows until the frame performs its next checked operation.
      rt.ProcessAbort();  // no check: the body goes on
      step(f, "went on");
      current_operation->call(f, status, more);
      step(f, "continued");
    };
    MethodHarness h({"0", "1.5"});
    run(h, L"main");
    EXPECT_EQ(steps, (std::vector<std::string>{"went on", "undo_second (in abort)"}));
  }
}

// Aborting the runtime first turns any hidden check into a visible failure: it would run
// undo_second and "continued" would be missing.
TEST_F(FrameTest, TextsLocalsAndValueOperationsAreNotFollowedByACheck) {
  MethodHarness h;
  bodies[L"main"] = [](Frame& f) {
    auto disp = f.char_array(L"disp_string1", 60);
    auto& rt = f.obtain_runtime();
    rt.AddAbortMethod(L"undo_second");
    rt.ProcessAbort();
    f.store(disp, L"Text|de|Text");
    f.hand_over_locals();
    rt.AssignFloat(L"flow_analog_value", 4.0);
    rt.AssignInt(L"variable_array_index", 23);
    rt.IntValue(L"device_status");
    rt.SaveValues();
    step(f, "continued");
  };
  auto calls = h.host.trace([&] { run(h, L"main"); });
  EXPECT_EQ(steps, (std::vector<std::string>{"continued"}));
  // The count covers the whole run, so it also shows that finishing a body adds no check of its
  // own.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IMethodRuntime.Aborted()"), 0);
}

// The answers feed two prompts: "1" picks b from "a;b", and "2.5" is the value entered. The
// acknowledge before them takes none.
TEST_F(FrameTest, ArraysAreSizedBeforeTheRuntimeAndLocalsHandedOverBeforeEachPrompt) {
  MethodHarness h({"1", "2.5"});
  bodies[L"main"] = [](Frame& f) {
    auto status = f.char_array(L"status", 3);
    // Integers and identifier arrays come back as references into the frame. Binding them with
    // auto& matters: a copy would take the later assignments, and the hand-overs would keep
    // showing the starting values.
    auto& choice = f.integer(L"choice");
    auto& var_id = f.identifiers(L"var_id", 1);
    auto disp_string1 = f.char_array(L"disp_string1", 60);
    auto& slen1 = f.integer(L"slen1");
    f.obtain_runtime();
    slen1 = 60;
    f.store(disp_string1, L"Output|de|Ausgang");
    f.acknowledge(disp_string1);
    choice = f.select_from_list(L"Pick", nullptr, L"a;b");
    var_id[0] = f.variable_id(L"flow_analog_value");
    f.get_dev_var_value(L"Value %0", &var_id, L"flow_analog_value");
  };
  auto calls = without_numbers(h.host.trace([&] { run(h, L"main"); }), "");
  // The entries for choice, var_id and slen1 stop before the value, because this block is reused
  // for all three prompts while the values change. The choice and var_id values are checked
  // separately at the end.
  const std::vector<std::string> locals = {
      R"(IValueCollection.Add("status", IMethodCharArray#))",
      R"(IValueCollection.Add("choice", )",
      R"(IValueCollection.Add("var_id", )",
      R"(IValueCollection.Add("disp_string1", IMethodCharArray#))",
      R"(IValueCollection.Add("slen1", )",
  };
  std::vector<std::string> expected_prefixes = {
      "IMethodCharArray.Size(3)",
      "IMethodCharArray.Size(60)",
      "IComponentModel.CreateMethodRuntime(",
      R"(IMethodRuntime.LanguageText("Output|de|Ausgang"))",
      R"(IMethodCharArray.SetText("Output"))",
  };
  // Appends one complete hand-over, with the locals in declaration order. It is used before each
  // of the three prompts but not before VariableId, which is checked yet shows no text.
  auto hand_over = [&] {
    for (const auto& add : locals) expected_prefixes.push_back(add);
    expected_prefixes.push_back("IMethodRuntime.SetLocals(IValueCollection#)");
  };
  hand_over();
  expected_prefixes.push_back("IMethodCharArray.Text()");
  expected_prefixes.push_back(R"(IMethodRuntime.Acknowledge("Output", null))");
  expected_prefixes.push_back("IMethodRuntime.Aborted()");
  hand_over();
  expected_prefixes.push_back(R"(IMethodRuntime.SelectFromList("Pick", null, "a;b"))");
  expected_prefixes.push_back("IMethodRuntime.Aborted()");
  expected_prefixes.push_back(R"(IMethodRuntime.VariableId("flow_analog_value"))");
  expected_prefixes.push_back("IMethodRuntime.Aborted()");
  hand_over();
  expected_prefixes.push_back(R"(IMethodRuntime.GetDevVarValue("Value %0", [1], "flow_analog_value"))");
  expected_prefixes.push_back("IMethodRuntime.Aborted()");

  // Equal sizes make the indexing below valid and also rule out extra calls that prefix matching
  // alone would not notice.
  ASSERT_EQ(calls.size(), expected_prefixes.size()) << ::testing::PrintToString(calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].rfind(expected_prefixes[i], 0), 0u) << i << ": " << calls[i];
  }
  // Integers and identifier arrays travel with the values they hold at each hand-over.
  std::vector<std::string> choices, ids;
  for (const auto& call : calls) {
    if (call.rfind(R"(IValueCollection.Add("choice")", 0) == 0) choices.push_back(call);
    if (call.rfind(R"(IValueCollection.Add("var_id")", 0) == 0) ids.push_back(call);
  }
  // The answer 1 is stored only after SelectFromList returns, so the map for that prompt still
  // says 0 and the one for the value prompt is the first to say 1.
  EXPECT_EQ(choices,
            (std::vector<std::string>{R"(IValueCollection.Add("choice", 0))", R"(IValueCollection.Add("choice", 0))",
                                      R"(IValueCollection.Add("choice", 1))"}));
  EXPECT_EQ(ids.back(), R"(IValueCollection.Add("var_id", [1]))");
}

// Object numbers are kept in this trace, unlike in the test above, since they are what tells one
// map from another.
TEST_F(FrameTest, EachHandOverIsANewMap) {
  MethodHarness h;
  bodies[L"main"] = [](Frame& f) {
    // One local is needed here, because a body without locals makes no hand-over and there would
    // be no maps to compare.
    f.integer(L"x");
    f.obtain_runtime();
    f.acknowledge(L"one");
    f.acknowledge(L"two");
  };
  auto calls = h.host.trace([&] { run(h, L"main"); });
  std::vector<std::string> maps;
  for (const auto& call : calls) {
    if (call.rfind("IMethodRuntime.SetLocals(", 0) == 0) maps.push_back(call);
  }
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_NE(maps[0], maps[1]);
}

// The prompt would normally trigger a hand-over, yet neither an empty map nor a SetLocals call may
// appear.
TEST_F(FrameTest, ABodyWithoutLocalsHandsNothingOver) {
  MethodHarness h;
  bodies[L"main"] = [](Frame& f) {
    f.obtain_runtime();
    f.acknowledge(L"one");
  };
  auto calls = h.host.trace([&] { run(h, L"main"); });
  for (const auto& call : calls) EXPECT_EQ(call.find("SetLocals"), std::string::npos) << call;
}

// The analog value of the primary variable, resolved through dynamic_variables and its collection.
struct AnalogCase {
  const char* what;
  // Alters the host's data model before the body runs, breaking one link of the lookup.
  void (*arrange)(qirtest::TestHost&);
  const char* name;
  const char* log;  // nullptr: nothing logged
};

// The cases break the chain one link at a time: array, element, collection, member, variable.
// Every failure yields "!Nothing!". A missing array or element is silent, while an element of the
// wrong kind or an unusable member also logs a line.
TEST_F(FrameTest, AnalogValueNameAndItsDiagnostics) {
  const AnalogCase cases[] = {
      {"resolved", [](qirtest::TestHost&) {}, "flow_analog_value", nullptr},
      {"no array", [](qirtest::TestHost& h) { h.hide(L"dynamic_variables"); }, "!Nothing!", nullptr},
      {"no element", [](qirtest::TestHost& h) { h.redirect_element(L"dynamic_variables", 1, L""); }, "!Nothing!",
       nullptr},
      {"element not a collection",
       [](qirtest::TestHost& h) { h.redirect_element(L"dynamic_variables", 1, L"flow_value"); }, "!Nothing!",
       R"(00\\03\\0702\\CMN7_2.DDL:  64, 79: reference must evaluate to collections)"},
      {"no member",
       [](qirtest::TestHost& h) {
         // The element is pointed at a known collection first, so the lookup gets past the element
         // check and fails at the member.
         h.redirect_element(L"dynamic_variables", 1, L"flow_rate_0");
         h.redirect_member(L"flow_rate_0", L"ANALOG_VALUE", L"");
       },
       "!Nothing!", R"(00\\03\\0702\\CMN7_2.DDL:  64, 85: reference evaluates to Nothing)"},
      {"member not a variable",
       [](qirtest::TestHost& h) {
         h.redirect_element(L"dynamic_variables", 1, L"flow_rate_0");
         h.redirect_member(L"flow_rate_0", L"ANALOG_VALUE", L"read_pv");
       },
       "!Nothing!", R"(00\\03\\0702\\CMN7_2.DDL:  64, 85: reference must evaluate to Variable)"},
  };
  // Static storage lets the lambda write to it without a capture.
  static std::wstring resolved;
  for (const AnalogCase& c : cases) {
    SCOPED_TRACE(c.what);
    MethodHarness h;
    c.arrange(h.host);
    // Drops anything logged while the model was being arranged, so the comparison sees only lines
    // from the body.
    h.host.clear_log();
    bodies[L"main"] = [](Frame& f) {
      f.obtain_runtime();
      resolved = f.analog_value_name(64, 79, 85);
    };
    run(h, L"main");
    EXPECT_EQ(qirtest::utf8(resolved), c.name);
    if (c.log) {
      EXPECT_EQ(h.host.log(), std::vector<std::string>{c.log});
      // The log line reaches the transcript in its place.
      auto logs = h.events("log");
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_EQ(logs[0]["text"], c.log);
    } else {
      // The silent failures are checked as strictly as the success case: no line at all may be
      // logged.
      EXPECT_TRUE(h.host.log().empty());
    }
  }
}

}  // namespace
