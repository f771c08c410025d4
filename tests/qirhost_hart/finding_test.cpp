// Finding one's way with the real qirhost on the simulated device: show's help texts and names, progress on
// a terminal only, `write` in German, and what `read` and a method run send on the line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_run.h"

namespace qirtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<int> requests_of(const std::filesystem::path& capture) {
  std::vector<int> commands;
  for (const auto& captured : hart::frames_in_capture(capture))
    if (captured.frame.type == hart::FrameType::Request) commands.push_back(captured.frame.command);
  return commands;
}

TEST(ShowLayout, HelpTextsGoUnderTheirItemsInTheChosenLanguage) {
  const ProgramRun plain = qirhost({"show", "menuObserveTrend"});
  const ProgramRun helped = qirhost({"show", "menuObserveTrend", "--help-texts"});
  ASSERT_EQ(helped.status, 0) << helped.err;
  EXPECT_THAT(plain.out, Not(HasSubstr("Analog Output Value-")));
  EXPECT_THAT(helped.out,
              ContainsRegex("\n  AO1 \\(flow_analog_value\\): [0-9.]+ mA \\(read only\\)\n      Analog Output "
                            "Value- Value that tracks the Digital Value representation"));
  const ProgramRun menus = qirhost({"show", "flow_root_analog_output", "--help-texts", "--names"});
  ASSERT_EQ(menus.status, 0) << menus.err;
  EXPECT_THAT(menus.out, HasSubstr("\n  D/A trim (dac_trim)\n      "));
}

TEST(ShowLayout, MenusAndMethodsByLabelUnlessTheNamesAreAskedFor) {
  const ProgramRun labels = qirhost({"show"});
  ASSERT_EQ(labels.status, 0) << labels.err;
  EXPECT_THAT(labels.out, HasSubstr("\n[Online]\n  [Group Select]\n"));
  EXPECT_THAT(labels.out, HasSubstr("\n      D/A trim\n"));
  EXPECT_THAT(labels.out, Not(HasSubstr("root_menu")));
  EXPECT_THAT(labels.out, Not(HasSubstr("(dac_trim)")));

  const ProgramRun names = qirhost({"show", "--names"});
  ASSERT_EQ(names.status, 0) << names.err;
  EXPECT_THAT(names.out, HasSubstr("\n[Online] (root_menu)\n  [Group Select] (flow_root_config)\n"));
  EXPECT_THAT(names.out, HasSubstr("\n      D/A trim (dac_trim)\n"));
  // The values' lines are the same either way.
  EXPECT_THAT(names.out, ContainsRegex("  PV \\(flow_value\\): [0-9.]+ Cum/h \\(read only\\)"));
}

// On a terminal the reads show what they read, n of m and the seconds so far, and the line is cleared; on
// a pipe nothing but what was asked for.
TEST(Progress, OnATerminalOnly) {
  const std::string shown = standard_error_on_a_terminal({"show", "menuObserveTrend"});
  EXPECT_THAT(shown, ContainsRegex("reading 1 of [0-9]+: command [0-9]+ \\([a-z_, ]+\\), [0-9]+ s"));
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  const std::string read = standard_error_on_a_terminal({"read", "flow_value", "flow_damping_value"});
  EXPECT_THAT(read, HasSubstr("reading 1 of 2: flow_value, 0 s"));
  EXPECT_THAT(read, HasSubstr("reading 2 of 2: flow_damping_value, 0 s"));
  // A method run's reads as it needs them, each batch cleared before the dialogue goes on.
  const std::vector<std::string> loop_test = {"run", "loop_test", "--answer", "0", "--answer", "3", "--no-audit"};
  const std::string run = standard_error_on_a_terminal(loop_test);
  EXPECT_THAT(run, ContainsRegex("reading 1 of 1: command 144 \\(flow_analog_value\\), [0-9]+ s\r\x1b\\[K"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "menuObserveTrend"}, {"read", "flow_value", "flow_damping_value"}, loop_test}) {
    const ProgramRun piped = qirhost(args);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "") << args.front();
  }
}

TEST(WriteInGerman, LabelsAndTheHostsWords) {
  const ProgramRun written = qirhost({"write", "flow_damping_value=2.5", "--lang", "de", "--no-audit"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "Dämpfung PV (flow_damping_value): 1.00 s -> 2.50 s\n");
  const ProgramRun refused = qirhost({"write", "flow_value=3", "--lang", "de", "--no-audit"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("flow_value ist nur lesbar"));
  // Why a value does not fit, and why a typed value is none, in German too; nothing is written.
  for (const auto& [assignment, said] : std::vector<std::pair<std::string, std::string>>{
           {"flow_damping_value=250", "nicht geschrieben: flow_damping_value muss zwischen 0.01 und 100 s liegen"},
           {"flow_damping_value=fast", "fast ist keine Zahl für flow_damping_value"},
           {"flow_units=99", "flow_units muss einer dieser Werte sein: 24 \"L/s\", 17 \"L/min\""},
           {"date=2024-02-30", "date muss ein echtes Datum sein (2024-02-30 ist keines)"},
           {"flow_damping_value", "fehlerhaft: flow_damping_value (VAR=WERT)"}}) {
    const ProgramRun run = qirhost({"write", assignment, "--lang", "de", "--no-audit"});
    EXPECT_EQ(run.status, 2) << assignment;
    EXPECT_THAT(run.err, HasSubstr(said)) << assignment;
  }
  EXPECT_EQ(qirhost({"write", "flow_damping_value=2.5", "--lang", "es", "--no-audit"}).status, 2);
}

// After the identification (command 0): the tag lines, the menu's values and what their attributes depend
// on, in three exchanges; a unit with a single entry needs no read.
TEST(ShowReadsOnly, TheTrendMenuInThreeExchangesAfterIdentification) {
  TempFolder folder;
  const auto capture = folder.path() / "trend.pcap";
  const ProgramRun run = qirhost({"show", "menuObserveTrend", "--pcap", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ContainsRegex("AO1 \\(flow_analog_value\\): [0-9.]+ mA"));
  const std::vector<int> requests = requests_of(capture);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), 0);
  EXPECT_LE(requests.size(), 4u) << ::testing::PrintToString(requests);
}

// Two values one command carries: that command goes out once.
TEST(ReadOnce, EachCommandOnce) {
  TempFolder folder;
  const auto capture = folder.path() / "read.pcap";
  const ProgramRun run =
      qirhost({"read", "flow_units", "flow_damping_value", "flow_damping_value", "--pcap", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<int> requests = requests_of(capture);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 15), 1) << ::testing::PrintToString(requests);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 0), 1) << ::testing::PrintToString(requests);
}

// A method run reads what it needs as it needs it: the identity, what the method's validity and its
// requests need, each once; never the whole device (about 80 exchanges).
TEST(MethodRunReads, OnlyWhatTheRunNeeds) {
  TempFolder folder;
  const auto capture = folder.path() / "run.pcap";
  const ProgramRun run = qirhost({"run", "loop_test", "--answer", "0", "--answer", "3", "--pcap", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::pair<int, int>, int> sent;  // command, first request byte
  int host_reads = 0;
  for (const auto& captured : hart::frames_in_capture(capture)) {
    if (captured.frame.type != hart::FrameType::Request) continue;
    const auto data = captured.frame.data();
    if (captured.frame.command == 40) continue;  // the method's own: 4 mA, then back to normal
    ++host_reads;
    ++sent[{captured.frame.command, data.empty() ? -1 : data[0]}];
  }
  EXPECT_LE(host_reads, 6);
  for (const auto& [command, times] : sent)
    EXPECT_EQ(times, 1) << "command " << command.first << " at " << command.second;
  const std::vector<int> requests = requests_of(capture);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 40), 2) << ::testing::PrintToString(requests);
}

}  // namespace
}  // namespace qirtest
