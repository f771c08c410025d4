// Stopping a method run as the engineer does: a real signal to the real program while it waits at a prompt,
// on the simulated device and on a device served over HART-IP, and the terminal going away. Whatever ends
// the run, its abort methods take the loop current back to normal before the program ends; the record of
// the run shows what was sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

constexpr int kCurrentFixedBit = 0x08;  // device status: the loop current is fixed
const std::string kChoicePrompt = "choice (0-3, a to abort): ";
const std::string kContinuePrompt = "[Enter] continue, [a] abort: ";

// The loop test at a terminal, recorded to a file, driven to a fixed 4 mA and left waiting at the next
// choice of a level.
class LoopTestAtFixedCurrent {
 public:
  explicit LoopTestAtFixedCurrent(const std::vector<std::string>& device_args = {})
      : program_(qirhost_command(arguments(device_args)), 30) {}

  InteractiveProgram& program() { return program_; }

  // False when a prompt did not come.
  bool drive() {
    if (!program_.wait_for_out(kContinuePrompt)) return false;
    program_.type("\n");
    if (!program_.wait_for_out(kChoicePrompt)) return false;
    program_.type("0\n");
    if (!program_.wait_for_out("Fld dev output is fixed at 4.00 mA") || !program_.wait_for_out(kContinuePrompt)) {
      return false;
    }
    program_.type("\n");
    return program_.wait_for_out(kChoicePrompt);
  }

  // The record's events after its heading.
  std::vector<nlohmann::ordered_json> recorded() const {
    std::vector<nlohmann::ordered_json> events;
    std::ifstream in(record_file());
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::ordered_json::parse(line));
    if (!events.empty()) events.erase(events.begin());
    return events;
  }

 private:
  std::string record_file() const { return (folder_.path() / "run.jsonl").string(); }
  std::vector<std::string> arguments(const std::vector<std::string>& device_args) const {
    std::vector<std::string> args = {"run", "loop_test", "--record", record_file()};
    args.insert(args.end(), device_args.begin(), device_args.end());
    return args;
  }

  TempFolder folder_;
  InteractiveProgram program_;
};

std::vector<nlohmann::ordered_json> sends_of(const std::vector<nlohmann::ordered_json>& events) {
  std::vector<nlohmann::ordered_json> sends;
  for (const auto& e : events) {
    if (e["event"] == "send") sends.push_back(e);
  }
  return sends;
}

// leave_fixed_current_mode ran as an abort method and the device took the loop out of fixed current.
void expect_loop_returned(const std::vector<nlohmann::ordered_json>& events) {
  EXPECT_THAT(story(events), ::testing::IsSupersetOf({"method leave_fixed_current_mode (abort)",
                                                      "assign flow_analog_value = 0.0", "end loop_test"}));
  const auto sends = sends_of(events);
  ASSERT_EQ(sends.size(), 2u);  // 4 mA, then level 0
  EXPECT_EQ(sends[1]["command"], 40);
  EXPECT_EQ(sends[1]["response_code"], 0);
  EXPECT_EQ(sends[1]["device_status"].get<int>() & kCurrentFixedBit, 0);
}

struct SignalCase {
  std::string name;
  int signal;
  int status;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalAtAPromptTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtAPromptTest, RunsTheAbortMethodsThenExitsWithTheSignalsStatus) {
  LoopTestAtFixedCurrent run;
  ASSERT_TRUE(run.drive()) << run.program().finish().out;
  run.program().signal(GetParam().signal);
  const ProgramRun ended = run.program().finish();
  EXPECT_EQ(ended.status, GetParam().status) << ended.err;
  // The abort method's own texts still reach the terminal; its acknowledgement goes on by itself.
  EXPECT_THAT(ended.out, HasSubstr("Returning fld dev to original output"));
  EXPECT_THAT(ended.out, HasSubstr("NOTE-Loop may be returned to automatic control"));
  EXPECT_THAT(ended.err, HasSubstr("loop_test interrupted; its abort methods ran"));
  expect_loop_returned(run.recorded());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAPromptTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, 130}, SignalCase{"Terminate", SIGTERM, 143}),
                         [](const auto& info) { return info.param.name; });

TEST(InterruptTest, AServedDeviceIsOutOfFixedCurrentAfterAnInterrupt) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 60);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));

  LoopTestAtFixedCurrent run({"--device", url});
  ASSERT_TRUE(run.drive()) << run.program().finish().err;
  run.program().signal(SIGINT);
  const ProgramRun ended = run.program().finish();
  EXPECT_EQ(ended.status, 130) << ended.err;
  expect_loop_returned(run.recorded());
}

TEST(InterruptTest, TheSecondInterruptNamesTheAbortMethodAndTheThirdEndsAtOnce) {
  LoopTestAtFixedCurrent run;
  ASSERT_TRUE(run.drive());
  InteractiveProgram& program = run.program();
  program.signal(SIGINT);
  ASSERT_TRUE(program.wait_for_out("Returning fld dev to original output"));  // the abort method's pause
  program.signal(SIGINT);
  ASSERT_TRUE(program.wait_for_err("still running abort method leave_fixed_current_mode"));
  program.signal(SIGINT);
  const ProgramRun ended = program.finish();
  EXPECT_EQ(ended.status, 130);
  EXPECT_THAT(ended.err, HasSubstr("the loop current may still be fixed"));
  // The third interrupt cut the pause: level 0 was never sent.
  EXPECT_EQ(sends_of(run.recorded()).size(), 1u);
}

TEST(InterruptTest, TheEndOfTheTerminalsInputEndsThroughTheAbortMethods) {
  LoopTestAtFixedCurrent run;
  ASSERT_TRUE(run.drive());
  run.program().end_input();
  const ProgramRun ended = run.program().finish();
  EXPECT_EQ(ended.status, 0);  // as a cancelled prompt: the abort methods ran
  EXPECT_THAT(ended.err, HasSubstr("loop_test aborted by the user (end of input)"));
  expect_loop_returned(run.recorded());
}

TEST(InterruptTest, AnInterruptBeforeTheMethodStartsEndsTheProgramWithItsStatus) {
  // The served device answers command 0 too late, again and again: the host is still identifying it.
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-delay", "0=5000"}), 60);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  InteractiveProgram program(qirhost_command({"run", "loop_test", "--device", url}), 30);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  program.signal(SIGINT);
  const ProgramRun ended = program.finish();
  EXPECT_EQ(ended.status, 130);
  EXPECT_FALSE(ended.killed);  // the program ended itself, with the status a script expects
  EXPECT_EQ(ended.out, "");    // no prompt: the method never started
}

class ScriptedWaitTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScriptedWaitTest, AScriptedRunWaitsOutTheMethodsPauseOnAServedDevice) {
  // The served device refuses the fixed current: the loop test shows why and pauses 2 s before it ends.
  const bool serial = GetParam();
  std::vector<std::string> serve = {"serve", "--hart-ip", "127.0.0.1:0", "--sim-reply", "40=11"};
  if (serial) serve.push_back("--pty");
  BackgroundProgram server(qirhost_command(serve), 60);
  std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  if (serial) url = server.read_line();

  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = qirhost({"run", "loop_test", "--device", url, "--answer", "0", "--transcript"}, 30);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(story_without_log(run.out), ::testing::Contains("delay 2 Aborting method due to last error"));
  EXPECT_GE(took, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Links, ScriptedWaitTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "HartIp"; });

}  // namespace
}  // namespace qirtest
