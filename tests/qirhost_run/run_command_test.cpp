// What `qirhost run` does around the body: it offers only valid methods, records the run for the engineer,
// reads the device before the body runs, and reports wrong input as such.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class InvalidMethodTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(InvalidMethodTest, IsRefusedBeforeItRuns) {
  const ProgramRun run = qirhost(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("not valid for the device's current values"));
  EXPECT_THAT(run.out, IsEmpty());  // no event: the body never started
}

INSTANTIATE_TEST_SUITE_P(
    Validity, InvalidMethodTest,
    ::testing::Values(
        // The device reports write protection while its code entry is locked.
        RefusalCase{"TrimOfAWriteProtectedDevice", {"run", "dac_trim", "--transcript", "--sim-set", "code_entry=-1"}},
        // The engineer's edit counts as what the host holds.
        RefusalCase{"TrimAfterAnEditToWriteProtect", {"run", "dac_trim", "--transcript", "--set", "write_protect=1"}},
        RefusalCase{"BatchResetWithoutBatching",
                    {"run", "reset_batch_cycle_method", "--transcript", "--sim-set", "assign_batch_variable=0"}}),
    [](const auto& info) { return info.param.name; });

TEST(RunCommandTest, EditsApplyToTheValuesTheUploadRead) {
  // The upload reads write protection from the device; the engineer's edit comes after it.
  const ProgramRun run = qirhost({"run", "dac_trim", "--transcript", "--cancel-at", "1", "--sim-set", "code_entry=-1",
                                  "--set", "write_protect=0"});
  EXPECT_EQ(run.status, 0) << run.err;  // the user's cancel, carried out
  EXPECT_THAT(story_without_log(run.out),
              ElementsAre("method dac_trim", "acknowledge WARN-Loop should be removed from automatic control",
                          "abort by user", "end dac_trim"));
}

TEST(RunCommandTest, RecordAppendsADatedHeadingWithTheDeviceAndTheEvents) {
  const auto file =
      std::filesystem::temp_directory_path() / ("qirhost_record_" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(file);
  for (int i = 0; i < 2; ++i) {
    const ProgramRun run =
        qirhost({"run", "return_to_normal", "--answer", "0", "--sim-set", "tag=\"FT-7\"", "--record", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, IsEmpty());  // without --transcript nothing goes to standard output
  }
  std::ifstream in(file);
  std::vector<nlohmann::ordered_json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
  std::filesystem::remove(file);

  ASSERT_EQ(lines.size(), 8u);  // two runs of: heading, method, acknowledge, end
  for (int at : {0, 4}) {
    const auto& heading = lines[at];
    EXPECT_EQ(heading["event"], "record");
    EXPECT_EQ(heading["method"], "return_to_normal");
    EXPECT_EQ(heading["link"], "sim");
    EXPECT_EQ(heading["tag"], "FT-7");
    EXPECT_TRUE(heading["manufacturer_id"].is_number());
    EXPECT_TRUE(heading["device_type"].is_number());
    EXPECT_TRUE(heading["device_id"].is_number());
    EXPECT_THAT(heading["date"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T.*Z"));
    EXPECT_EQ(lines[at + 1]["event"], "method");
    EXPECT_EQ(lines[at + 3]["event"], "end");
  }
}

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  std::string said;  // standard error, whole
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class RunUsageTest : public ::testing::TestWithParam<UsageCase> {};

// The names and device options a run is given are checked in this process with the other subcommands'
// (describe_test.cpp, sim_set_test.cpp); here the program's status and words.
TEST_P(RunUsageTest, IsReportedWithExitStatusTwo) {
  const ProgramRun run = qirhost(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Input, RunUsageTest,
    ::testing::Values(
        UsageCase{"UnknownLanguage",
                  {"run", "loop_test", "--lang", "es", "--transcript"},
                  "qirhost: unknown language es (en, de, fr, it or kt)\n"},
        UsageCase{"AnswerThatIsNoOption",
                  {"run", "loop_test", "--answer", "7"},
                  "qirhost: answer \"7\" is not the index of one of the 4 options; loop_test aborted, its abort "
                  "methods ran\n"},
        UsageCase{"CancelAtZero", {"run", "loop_test", "--cancel-at", "0"}, "qirhost: --cancel-at counts prompts from 1\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qirtest
