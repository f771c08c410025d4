// The command line leaves no guessing, as the engineer meets it: the real program, its exit status and its
// words, one case per subcommand (the tables of lookups and values run in-process: names_and_labels_test,
// unit_symbols_test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/history/historian.h"

namespace qirtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// The label is resolved to a variable name before the read, and the answer carries both, label
// first and name in parentheses, so the exact match also proves which variable the label led to.
TEST(CommandLineWords, ALabelReadsItsVariable) {
  const ProgramRun read = qirhost({"read", "PV Damp"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "PV Damp (flow_damping_value): 1.00 s\n");

  // The group is asked for in lower case and shown under its own spelling. The newlines around the
  // heading in the check make it stand on a line of its own.
  const ProgramRun shown = qirhost({"show", "relays"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("\n[Relays]\n"));
}

TEST(CommandLineWords, ALabelTwoVariablesShareIsBadInputNamingThem) {
  const ProgramRun read = qirhost({"read", "Flow Unit"});
  // Status 2 stands for bad input, as opposed to 1 for a link that failed. Standard output stays
  // empty: neither of the two candidates is read on a guess.
  EXPECT_EQ(read.status, 2);
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(read.err,
            "qirhost: \"Flow Unit\" is the label of several items: flow_unit_selected, flow_units; give one of these "
            "names\n");
}

// By its name and by its label, a variable given twice leaves the engineer to say which value is meant:
// nothing is sent, nothing is changed.
TEST(CommandLineWords, AVariableGivenTwiceIsBadInputNamingBoth) {
  // "tag" is the name and "Tag" the label of one variable, so the words must be resolved before
  // they are compared. The message repeats both as they were typed.
  const ProgramRun write = qirhost({"write", "tag=AAA", "Tag=BBB", "--no-audit"});
  EXPECT_EQ(write.status, 2);
  EXPECT_EQ(write.out, "");
  EXPECT_EQ(write.err, "qirhost: tag is given twice (tag=AAA, Tag=BBB): give each value once\n");

  TempFolder folder;
  const std::string file = (folder.path() / "ft.json").string();
  // The rest needs this file, hence the assertion. A new data set holds a damping of 1.00 s, which
  // the last check relies on.
  ASSERT_EQ(qirhost({"offline", "new", "-o", file}).status, 0);
  const ProgramRun set = qirhost({"offline", "set", file, "flow_damping_value=2", "PV Damp=3"});
  EXPECT_EQ(set.status, 2);
  EXPECT_EQ(set.err,
            "qirhost: flow_damping_value is given twice (flow_damping_value=2, PV Damp=3): give each value once\n");
  // Neither 2 nor 3 has reached the file: the whole command is refused before the first value is
  // stored.
  EXPECT_THAT(qirhost({"show", "--offline", file}).out, HasSubstr("PV Damp (flow_damping_value): 1.00 s"));
}

// Two swapped letters are near enough for a suggestion. A word close to no command gets the
// pointer to --help instead of a far-fetched guess.
TEST(CommandLineWords, AMisspeltSubcommandGetsTheClosest) {
  const ProgramRun typo = qirhost({"wrtie", "flow_damping_value=2.5"});
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(typo.err, "qirhost: unknown command: wrtie; did you mean write?\n");
  const ProgramRun nothing_close = qirhost({"xyzzy"});
  EXPECT_EQ(nothing_close.status, 2);
  EXPECT_EQ(nothing_close.err, "qirhost: unknown command: xyzzy (qirhost --help lists them)\n");
}

TEST(CommandLineWords, AMisspeltCommandOfOfflineOrOptionGetsTheClosestToo) {
  const struct {
    std::vector<std::string> words;
    // The whole of standard error, compared exactly. An option given as --lnag=de is repeated with
    // its value, while the suggestion names the option alone.
    std::string err;
  } cases[] = {
      {{"offline", "nwe", "-o", "x.json"}, "qirhost: unknown command: offline nwe; did you mean offline new?\n"},
      {{"offline", "sett", "x.json", "tag=A"}, "qirhost: unknown command: offline sett; did you mean offline set?\n"},
      {{"offline", "xyzzy"}, "qirhost: unknown command: offline xyzzy (qirhost offline --help lists them)\n"},
      {{"offline"}, "qirhost: offline needs one of its commands (qirhost offline --help lists them)\n"},
      // A misspelt option, the program's or the command's, is answered with the closest too.
      {{"--versoin"}, "qirhost: The following argument was not expected: --versoin; did you mean --version?\n"},
      {{"read", "flow_value", "--devcie", "sim"},
       "qirhost: The following argument was not expected: --devcie; did you mean --device?\n"},
      {{"read", "flow_value", "--lnag=de"},
       "qirhost: The following argument was not expected: --lnag=de; did you mean --lang?\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = qirhost(c.words);
    // Names the failing row by its second word, or by its only word: for {"offline"} 1 % 1 is 0,
    // for longer rows 1 % n is 1, so the index never leaves the vector.
    EXPECT_EQ(run.status, 2) << c.words[1 % c.words.size()];
    EXPECT_EQ(run.err, c.err);
  }
}

// On a served device, so that the read after the write meets the value the write left.
TEST(CommandLineWords, AUnitSymbolIsWrittenAndReadBack) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--duration", "60"}), 90);
  // Port 0 lets the system choose a free port, so the address is known only from the first line
  // the server prints.
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  const ProgramRun write = qirhost({"write", "flow_units=m3/min", "--device", url, "--no-audit"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "Flow Unit (flow_units): Cum/h (19) -> Cum/min (131)\n");
  // Capitals and the superscript three are accepted as well. The old value on the left, 131, comes
  // from the device and shows that the first write lasted beyond its own run.
  const ProgramRun back = qirhost({"write", "flow_units=M³/H", "--device", url, "--no-audit"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "Flow Unit (flow_units): Cum/min (131) -> Cum/h (19)\n");
  const ProgramRun read = qirhost({"read", "flow_units", "--device", url});
  // Stopped only after the last command that needs the link; the checks below work on captured
  // output.
  server.stop();
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Flow Unit (flow_units): Cum/h (19)\n");
}

TEST(CommandLineWords, ARefusedUnitListsTheChoices) {
  const ProgramRun write = qirhost({"write", "flow_units=furlong/fortnight", "--no-audit"});
  EXPECT_EQ(write.status, 2);
  EXPECT_EQ(write.out, "");
  // The pattern must match the whole message, but .* leaves the middle of the list open: only the
  // first two choices and the last are pinned.
  EXPECT_THAT(write.err, MatchesRegex("qirhost: furlong/fortnight is no value of flow_units: flow_units must be one of "
                                      "24 \"L/s\", 17 \"L/min\", .*, 243 \"cc/min\"\n"));
}

TEST(CommandLineWords, HistoryWithoutAVariableListsWhatItHolds) {
  TempFolder folder;
  const auto file = folder.path() / "history.db";
  // Nothing has been recorded yet, and that is an answer with status 0, not a failure.
  const ProgramRun empty = qirhost({"history", "--history", file.string()});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "The history " + file.string() + " holds no samples (qirhost trend keeps them).\n");

  // Midnight UTC, so the times in the listing are the same in every time zone.
  const auto start = qirhost::history::Time(std::chrono::sys_days(std::chrono::year{2026} / 12 / 14));
  {
    // The block ends the historian before the program opens the same file.
    qirhost::history::Historian historian(file);
    // The second sample leaves out the current, so the two variables differ in count and span:
    // flow_analog_value has 1 sample that starts and ends at midnight, flow_value has 2 that end a
    // minute later.
    historian.add(1193046, {{start, {{"flow_value", 12.5, "Cum/h"}, {"flow_analog_value", 8.0, "mA"}}},
                            {start + std::chrono::seconds(60), {{"flow_value", 13.0, "Cum/h"}}}});
  }
  const ProgramRun listed = qirhost({"history", "--history", file.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The variables come in alphabetical order, not in the order they were added.
  EXPECT_EQ(listed.out, "The history " + file.string() +
                            " holds:\n"
                            "  device 1193046\n"
                            "    flow_analog_value               1 samples  2026-12-14T00:00:00.000Z to "
                            "2026-12-14T00:00:00.000Z\n"
                            "    flow_value                      2 samples  2026-12-14T00:00:00.000Z to "
                            "2026-12-14T00:01:00.000Z\n"
                            "Read them with: qirhost history VAR... [--device-id N] [--since T] [--until T] "
                            "[--csv F | --svg F]\n");
  // An export has to be told which variable to write; without one, --csv is bad input rather than
  // a listing.
  EXPECT_EQ(qirhost({"history", "--history", file.string(), "--csv", (folder.path() / "x.csv").string()}).status, 2);
}

TEST(CommandLineWords, VersionNamesTheProgramTheComponentAndTheDataSetFormat) {
  const ProgramRun version = qirhost({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  // The program's own number may change freely, but the component's name and version are pinned:
  // another component means another pattern here.
  EXPECT_THAT(version.out, MatchesRegex("qirhost [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                        "component QIRKAL_H7E520101 1\\.4\\.188\\.39 \\([^)]+\\)\n"
                                        "data set format qirhost-dataset 1\n"));
  const ProgramRun no_component = run_program({QIRHOST_PROGRAM, "--component", "/nonexistent", "--version"});
  EXPECT_EQ(no_component.status, 2);
  // The program's version is still printed when the component can't be found; only the lines that
  // depend on it are missing, and the status tells of the failure.
  EXPECT_THAT(no_component.out, MatchesRegex("qirhost [0-9.]+\n"));
  EXPECT_THAT(no_component.err, HasSubstr("component folder not found"));
}

TEST(CommandLineWords, ServeOffersOnlyWhatItTakes) {
  const ProgramRun help = qirhost({"serve", "--help"});
  EXPECT_EQ(help.status, 0);
  // The trailing space matters: without it, the check would also hit --devices, which serve does
  // offer.
  EXPECT_THAT(help.out, Not(HasSubstr("--device ")));  // a link to a device; --devices serves a plant
  EXPECT_THAT(help.out, Not(HasSubstr("--address")));
  EXPECT_THAT(help.out, HasSubstr("--sim-set"));
  // The address is well formed, so it is the option itself that serve turns down.
  const ProgramRun refused = qirhost({"serve", "--device", "hart-ip://127.0.0.1:5094"});
  EXPECT_EQ(refused.status, 2);
}

}  // namespace
}  // namespace qirtest
