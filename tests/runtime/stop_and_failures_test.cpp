// The method runtime when the user asks to stop outside any prompt, and the failed exchanges it tells the
// host beside the transcript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/create.h"
#include "tests/support/method_harness.h"

namespace {

using qirtest::MethodHarness;

// The script's user, who may ask to stop at any moment: from then on the body's prompts are cancelled, as
// the host's terminal and script users do.
class StoppingUser final : public qirhart::runtime::UserInterface {
 public:
  explicit StoppingUser(UserInterface& script) : script_(script) {}
  bool acknowledge(const host::WText& text) override { return !stop && script_.acknowledge(text); }
  bool delay(std::int32_t seconds, const host::WText& text) override { return !stop && script_.delay(seconds, text); }
  std::optional<std::int32_t> select(const host::WText& text, const std::vector<host::WText>& options) override {
    if (stop) return std::nullopt;
    return script_.select(text, options);
  }
  std::optional<host::Variant> enter_value(const host::WText& text, const host::WText& variable,
                                           const host::Variant& current, const host::WText& shown) override {
    if (stop) return std::nullopt;
    return script_.enter_value(text, variable, current, shown);
  }
  void show(const host::WText& text) override { shown.push_back(text); }
  bool stop_requested() override { return stop; }

  bool stop = false;
  std::vector<host::WText> shown;

 private:
  UserInterface& script_;
};

// A harness whose service meets the stopping user.
struct StopHarness {
  // The script cancels its first prompt: an acknowledgement that reaches it is cancelled.
  MethodHarness h{{}, 1};
  StoppingUser user{h.user};
  qirhart::runtime::MethodService service{h.host.session().context(), h.device, h.items, user, &h.transcript};
};

TEST(MethodRuntimeStop, TheBodysNextPromptIsCancelledNotItsNextCheck) {
  StopHarness s;
  auto body = s.service.create_runtime(nullptr, L"loop_test");
  s.user.stop = true;
  EXPECT_FALSE(host::from_vbool(body->Aborted()));  // what the body does before its next prompt is done
  EXPECT_EQ(body->Acknowledge(L"Loop current fixed", nullptr), -1);
  EXPECT_TRUE(host::from_vbool(body->Aborted()));
  EXPECT_EQ(s.h.events("abort").size(), 1u);  // one abort, as a cancelled prompt makes
  EXPECT_EQ(s.h.events("abort").at(0)["by"], "user");
}

TEST(MethodRuntimeStop, AnAbortMethodsAcknowledgementIsShownAndGoesOnByItself) {
  StopHarness s;
  auto body = s.service.create_runtime(nullptr, L"loop_test");
  s.user.stop = true;
  auto abort_method = s.service.create_runtime(nullptr, L"return_to_normal");
  EXPECT_EQ(abort_method->Acknowledge(L"NOTE-Loop may be returned", nullptr), 0);
  EXPECT_THAT(s.user.shown, ::testing::ElementsAre(L"NOTE-Loop may be returned"));
  EXPECT_EQ(s.h.user.prompts(), 0);  // the script was never asked
  EXPECT_FALSE(host::from_vbool(abort_method->Aborted()));
  EXPECT_EQ(s.h.events("acknowledge").at(0)["text"], "NOTE-Loop may be returned");
}

TEST(MethodRuntimeStop, WithoutAStopAnAbortMethodsAcknowledgementAsksTheUser) {
  StopHarness s;
  auto body = s.service.create_runtime(nullptr, L"loop_test");
  auto abort_method = s.service.create_runtime(nullptr, L"return_to_normal");
  EXPECT_EQ(abort_method->Acknowledge(L"NOTE", nullptr), -1);  // the script's cancel
  EXPECT_TRUE(s.user.shown.empty());
}

struct FailureCase {
  const char* what;
  void (*arrange)(qirtest::ScriptedDevice&);
  std::vector<std::string> told;
};

TEST(MethodRuntimeFailures, EveryFailedExchangeIsToldOnceBeforeItsSendEvent) {
  const FailureCase cases[] = {
      {"success and warnings are not failures",
       [](qirtest::ScriptedDevice& d) {
         d.answer(40, 0);
         d.answer(40, 8);
       },
       {}},
      {"the command's own text",
       [](qirtest::ScriptedDevice& d) { d.answer(40, 11); },
       {"command 40: response code 11, In multidrop mode"}},
      {"a code the command does not describe",
       [](qirtest::ScriptedDevice& d) { d.answer(40, 32); },
       {"command 40: response code 32, Busy"}},
      {"no answer", [](qirtest::ScriptedDevice& d) { d.silent(40); }, {"command 40: no answer"}},
      {"communication error flags",
       [](qirtest::ScriptedDevice& d) { d.answer(40, 0x82); },
       {"command 40: the device reported communication error flags 130"}},
      {"not sent",
       [](qirtest::ScriptedDevice& d) { d.unbuildable(40); },
       {"command 40: not sent, no value for a request item"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    MethodHarness h;
    std::vector<std::string> told;
    h.service.watch_failures([&](const std::string& line) {
      told.push_back(line);
      EXPECT_TRUE(h.events("send").empty());  // told before the exchange's own event
    });
    c.arrange(h.device);
    auto rt = h.service.create_runtime(nullptr, L"loop_test");
    rt->SetHandlingOption(2);
    rt->SendCommand(40);
    rt->SendCommand(40);
    EXPECT_EQ(told, c.told);
  }
}

TEST(MethodRuntimeFailures, DisplayResponseStatusShowsTheGenericMeaningOfACodeTheCommandDoesNotDescribe) {
  MethodHarness h;
  auto rt = h.service.create_runtime(nullptr, L"loop_test");
  rt->DisplayResponseStatus(40, 64);
  rt->DisplayResponseStatus(40, 11);
  auto responses = h.events("response_status");
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0]["text"], "Command not implemented");
  EXPECT_EQ(responses[1]["text"], "In multidrop mode");
}

}  // namespace

namespace {

// The device's channel, through which the user asks to stop while a command is on the line.
class StopDuringSend final : public hart::CommandChannel {
 public:
  StopDuringSend(hart::CommandChannel& device, StoppingUser& user) : device_(device), user_(user) {}
  hart::CommandOutcome send(int command, hart::ValueStore& values) override {
    user_.stop = true;
    return device_.send(command, values);
  }

 private:
  hart::CommandChannel& device_;
  StoppingUser& user_;
};

// Stopped while the command that fixes the loop current is on the line, the loop test still registers the
// abort method that undoes it before the stop takes effect at its next prompt: the current is left fixed
// by neither a stop nor anything else.
TEST(MethodRuntimeStop, ACommandOnTheLineFinishesThenTheBodyEndsThroughTheAbortMethodThatUndoesIt) {
  MethodHarness h({"0"});
  StoppingUser user(h.user);
  StopDuringSend line(h.device, user);
  qirhart::runtime::MethodService service(h.host.session().context(), line, h.items, user, &h.transcript);
  service.install(h.host.session());
  host::VBool in_abort = host::kFalse;
  const auto calls = h.host.trace([&] {
    h.host.model().ExecuteMethodBody(h.host.kernel(), h.host.component_model(), L"loop_test", nullptr, in_abort);
  });
  std::vector<std::string> runtime_calls;
  for (const auto& call : calls) {
    for (const char* operation : {"Send(", "AbortMethods(", "Acknowledge(", "SelectFromList(", "AddAbortMethod(",
                                  "RemoveAbortMethod(", "CreateMethodRuntime("}) {
      if (call.find(operation) != std::string::npos) runtime_calls.push_back(call.substr(0, call.find('(')));
    }
  }
  // The warning, the choice of 4 mA, the send that completes, the abort method that leaves fixed current
  // mode taken on, the next prompt cancelled by the stop, then that abort method, whose send frees the loop.
  EXPECT_THAT(runtime_calls, ::testing::IsSupersetOf({"IMethodRuntime.Send", "IMethodRuntime.AbortMethods"}));
  const auto send = std::find(runtime_calls.begin(), runtime_calls.end(), "IMethodRuntime.Send");
  const auto taken = std::find(send, runtime_calls.end(), "IMethodRuntime.AddAbortMethod");
  const auto aborted = std::find(send, runtime_calls.end(), "IMethodRuntime.AbortMethods");
  EXPECT_LT(taken, aborted);
  ASSERT_EQ(h.device.sent().size(), 2u);
  EXPECT_EQ(h.device.sent()[0].command, 40);
  EXPECT_EQ(h.device.sent()[1].command, 40);
  EXPECT_EQ(host::to_double(h.device.sent()[1].values.get(L"flow_analog_value")), 0.0);  // fixed current left
  EXPECT_THAT(h.events("method"), ::testing::Contains(::testing::Truly(
                                      [](const auto& event) { return event["name"] == "leave_fixed_current_mode"; })));
}

}  // namespace
