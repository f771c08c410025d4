// Files made to break the host, through the real program: every subcommand that reads a data set refuses
// them as bad input (exit status 2) with a message that names the key and echoes nothing raw, instead of
// dying of a signal or running out of memory; and the outputs written whole go where their path points.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>

#include "tests/support/engine.h"
#include "tests/support/printable.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The bytes come back untranslated, and a file that cannot be opened reads as an empty string. On
// a FIFO the call waits for a writer and returns once the writing end is closed.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends, before a program started next opens the file.
void put(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// TEXT with the first FROM replaced by TO.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // Without FROM in it the text comes back unchanged, so a case built on a missing key would hand
  // over the good data set and fail in expect_refused.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The program ended by itself, as bad input, saying why on one printable line.
void expect_refused(const ProgramRun& run, const std::string& why) {
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr(why));
  // Only the first newline is taken out: a message of two lines still has one left for
  // printable_ascii to judge.
  EXPECT_TRUE(printable_ascii(with(run.err, "\n", ""))) << run.err;
}

// The nesting that made these subcommands die with signal 11: 100,000 arrays in 200 kB.
class NestedDataSet : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NestedDataSet, IsBadInputNamingTheNesting) {
  TempFolder folder;
  const auto file = folder.path() / "nested.json";
  // The brackets balance, so this is well-formed JSON and the refusal has to come from the depth,
  // not from a syntax error.
  const std::string nested = std::string(100000, '[') + std::string(100000, ']');
  put(file, nested);
  std::vector<std::string> args;
  for (const auto& arg : GetParam()) args.push_back(arg == "FILE" ? file.string() : arg);
  expect_refused(qirhost(args), "nested deeper than 64 levels");
  // `offline set` is the subcommand here that edits FILE in place; a refusal must leave it byte
  // for byte as it was.
  EXPECT_EQ(contents(file), nested);
}

INSTANTIATE_TEST_SUITE_P(Subcommands, NestedDataSet,
                         ::testing::Values(std::vector<std::string>{"show", "--offline", "FILE"},
                                           std::vector<std::string>{"compare", "FILE", "device"},
                                           std::vector<std::string>{"download", "FILE"},
                                           std::vector<std::string>{"offline", "set", "FILE", "flow_damping_value=2"},
                                           std::vector<std::string>{"report", "--offline", "FILE"}),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, and no name twice: "show" and "--offline" become
                           // "show___offline".
                           std::string name = info.param[0] + "_" + info.param[1];
                           // The cast below matters because isalnum is undefined for a negative
                           // char.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// One way to spoil a data set. The message is matched as a part of standard error, so it can leave
// out what varies, such as the line of a syntax error.
struct HostileFile {
  const char* name;
  std::function<std::string(const std::string&)> made;  // from a good data set's text
  const char* message;
};

class HostileDataSet : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileDataSet, IsBadInputNamingTheKey) {
  TempFolder folder;
  const auto good = folder.path() / "good.json";
  make_offline_data_set(good);
  const auto file = folder.path() / "hostile.json";
  put(file, GetParam().made(contents(good)));
  expect_refused(qirhost({"show", "--offline", file.string()}), GetParam().message);
}

const HostileFile kHostileFiles[] = {
    {"AVariableGivenTwice",
     [](const std::string& t) {
       // The second entry goes in ahead of the data set's own, so the name is met again further on
       // in the same object.
       return with(t, "\"values\": {", R"x("values": {"flow_damping_value": {"value": 9.0, "text": "9.00"},)x");
     },
     "values: the key \"flow_damping_value\" is given twice"},
    {"ANumberNoDoubleHolds",
     [](const std::string& t) {
       // Looks for the first "value" after the variable's name and replaces everything up to the
       // next comma. 1e999 is valid JSON, but a double ends near 1.8e308.
       const auto at = t.find("\"value\": ", t.find("\"flow_damping_value\""));
       return t.substr(0, at) + "\"value\": 1e999" + t.substr(t.find(',', at));
     },
     "values.flow_damping_value.value: a number too large to be held"},
    {"ANegativeDeviceId", [](const std::string& t) { return with(t, "\"device_id\": 1193046", "\"device_id\": -5"); },
     "device.device_id: expected a whole number from 0 to 16777215, found number -5"},
    {"ATerminalsEscapeInAKey",
     [](const std::string& t) { return with(t, "\"values\": {", R"("values": {"\u001b[2J": {"value": 1},)"); },
     "values.\"\\x1b[2J\": the component has no variable named \"\\x1b[2J\""},
    {"BytesOfNoJson", [](const std::string& t) { return with(t, "\"tag\": \"FT-101\"", "\"tag\": \x1b]0;owned\x07"); },
     "device.tag: syntax error at line"},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileDataSet, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileDataSetSize, AStreamWithoutEndIsRefusedOnceItPassesTheBound) {
  // /dev/zero never reaches an end, so a reader that wanted the whole file first would not return.
  expect_refused(qirhost({"show", "--offline", "/dev/zero"}), "cannot read /dev/zero: it holds more than 16 MB");
  TempFolder folder;
  const auto large = folder.path() / "large.json";
  put(large, "{");
  // Growing the file fills it with zero bytes. At 17,825,792 bytes it is past the bound, and the
  // message must name the size rather than the broken JSON.
  std::filesystem::resize_file(large, 17 * 1024 * 1024);
  expect_refused(qirhost({"compare", large.string(), "device"}), "it holds more than 16 MB");
}

// Where an output's path points: each subcommand that writes a file whole, into a link and into a FIFO.
class OutputPath : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  // OUT becomes the path under test and HISTORY a database in this test's own folder, where none
  // exists yet; other arguments pass as they stand.
  std::vector<std::string> args_with(const std::string& output) const {
    std::vector<std::string> args;
    for (const auto& arg : GetParam())
      args.push_back(arg == "OUT" ? output : arg == "HISTORY" ? (folder_.path() / "history.db").string() : arg);
    return args;
  }
  TempFolder folder_;
};

TEST_P(OutputPath, ALinkIsFollowedAndTheFileItNamesReplaced) {
  const auto target = folder_.path() / "kept" / "out.txt";
  std::filesystem::create_directories(target.parent_path());
  put(target, "old");
  const auto link = folder_.path() / "link.txt";
  // The link is relative, so it has to be resolved from the folder it lies in, not from the
  // program's working directory.
  std::filesystem::create_symlink("kept/out.txt", link);
  const ProgramRun run = qirhost(args_with(link.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  // Renaming a finished file onto the link's own path would put a plain file here and leave the
  // target at "old".
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(contents(target), "old");
  EXPECT_FALSE(contents(target).empty());
}

TEST_P(OutputPath, AFifoIsWrittenIntoAndStaysAFifo) {
  const auto fifo = folder_.path() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
  // own while the program writes.
  auto read = std::async(std::launch::async, [&] { return contents(fifo); });
  const ProgramRun run = qirhost(args_with(fifo.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(read.get().empty());
  struct stat found {};
  // lstat looks at the path itself, so a regular file or a link put in the FIFO's place would
  // show.
  ASSERT_EQ(lstat(fifo.c_str(), &found), 0);
  EXPECT_TRUE(S_ISFIFO(found.st_mode));
}

TEST_P(OutputPath, AHyphenIsStandardOutput) {
  const ProgramRun run = qirhost(args_with("-"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(run.out.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "-"));
  // A hyphen taken for a file name would be created in the working directory, which the program
  // shares with the test unless it is started elsewhere.
  EXPECT_FALSE(std::filesystem::exists("-"));
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, OutputPath,
    ::testing::Values(std::vector<std::string>{"offline", "new", "-o", "OUT"},
                      std::vector<std::string>{"upload", "-o", "OUT"},
                      std::vector<std::string>{"report", "--html", "OUT"},
                      std::vector<std::string>{"history", "flow_value", "--history", "HISTORY", "--csv", "OUT"},
                      std::vector<std::string>{"history", "flow_value", "--history", "HISTORY", "--svg", "OUT"}),
    [](const auto& info) {
      // The last argument but one is the output's option. It tells the two history cases apart, as
      // "history___csv" and "history___svg".
      std::string name = info.param[0] + "_" + info.param[info.param.size() - 2];
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A trend's samples go out as they are taken: `-` sends them to standard output, the chart stays away.
TEST(TrendOutput, AHyphenSendsTheCsvToStandardOutput) {
  const ProgramRun run = qirhost({"trend", "--interval", "0.2", "--duration", "0.5", "--no-history", "--csv", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The header must be the very first output, so a chart or a message printed ahead of it fails
  // here.
  EXPECT_THAT(run.out, StartsWith("time,"));
  EXPECT_FALSE(std::filesystem::exists("-"));
}

}  // namespace
}  // namespace qirtest
