// qirhost trend and history as an engineer's script runs them: the trend menu sampled on the simulated
// device's own time (a long trend takes no wall time), the commands on the line, the CSV, the samples kept
// in the history and read back, a device that falls silent, Ctrl-C, and the input errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_run.h"

namespace qirtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kHeader = "time,flow_value,flow_analog_value,flow_totalisator";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Seconds between two of the CSV's times (they share the date and hour in these tests).
double seconds_between(const std::string& earlier, const std::string& later) {
  auto seconds = [](const std::string& time) {
    return std::stod(time.substr(14, 2)) * 60 + std::stod(time.substr(17, 6));  // MM, SS.mmm
  };
  double difference = seconds(later) - seconds(earlier);
  return difference < 0 ? difference + 3600 : difference;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrendTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::string history() const { return path("history.db"); }
  TempFolder folder_;
};

TEST_F(TrendTest, SamplesTheTrendMenuWithCommandThreeAtTheIntervalOnTheDevicesOwnTime) {
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run =
      qirhost({"trend", "--interval", "2", "--duration", "10", "--history", history(), "--pcap", path("trend.pcap")});
  ASSERT_EQ(run.status, 0) << run.err;
  // On the simulated device ten seconds pass at once.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  const auto lines = lines_of(run.out);  // standard output is no terminal: CSV
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], kHeader);
  double totalised = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = fields_of(lines[i]);
    ASSERT_EQ(fields.size(), 4u) << lines[i];
    EXPECT_THAT(fields[0],
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{3}Z"));
    if (i > 1) {
      EXPECT_NEAR(seconds_between(fields_of(lines[i - 1])[0], fields[0]), 2.0, 1e-6) << lines[i];
    }
    // The flow goes on between samples: the totaliser counts it.
    EXPECT_GT(std::stod(fields[3]), totalised) << lines[i];
    totalised = std::stod(fields[3]);
  }
  // Command 0 once for the identity, then one command 3 per sample: it carries all three values.
  EXPECT_THAT(requests_in(path("trend.pcap")), ElementsAre(0, 3, 3, 3, 3, 3));
}

// On a terminal the trend is a chart: the menu and its variables by their labels, in the language asked.
TEST_F(TrendTest, OnATerminalAChartInTheLanguageAsked) {
  const std::string english =
      standard_output_on_a_terminal({"trend", "--duration", "10", "--history", history(), "--lang", "en"});
  EXPECT_THAT(english, HasSubstr("trend of Observe every 5 s (Ctrl-C ends)\r\n"));
  EXPECT_THAT(english, ::testing::ContainsRegex("AO1  [^ ]+ +min 11.2  max [0-9.]+  last [0-9.]+ mA"));
  EXPECT_THAT(english, ::testing::Not(HasSubstr(kHeader)));  // no CSV on the terminal

  const std::string german =
      standard_output_on_a_terminal({"trend", "--duration", "10", "--history", history(), "--lang", "de"});
  EXPECT_THAT(german, HasSubstr("Trend von Observe alle 5 s (Strg-C beendet)\r\n"));
  EXPECT_THAT(german, ::testing::ContainsRegex("AA1  [^ ]+ +min 11.2  max [0-9.]+  zuletzt [0-9.]+ mA"));
  // The history keeps the variables by name, as every language shares them.
  const ProgramRun kept =
      qirhost({"history", "flow_value", "flow_analog_value", "flow_totalisator", "--history", history()});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(lines_of(kept.out).at(0), kHeader);
  EXPECT_EQ(qirhost({"trend", "--duration", "10", "--no-history", "--lang", "es"}).status, 2);
}

TEST_F(TrendTest, AnHourOnTheSimulatedDeviceTakesNoWallTimeAndDefaultsToFiveSeconds) {
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run = qirhost({"trend", "--duration", "3600", "--no-history"}, 20);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 1u + 720u);  // no refresh period held: every 5 s
  EXPECT_NEAR(seconds_between(fields_of(lines[1])[0], fields_of(lines[2])[0]), 5.0, 1e-6);
}

TEST_F(TrendTest, ADeviceOnALinkIsSampledOnTheWallClock) {
  Served served(/*pty=*/true);
  for (const std::string& device : {served.url, served.serial}) {
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run =
        qirhost({"trend", "--device", device, "--interval", "0.3", "--duration", "0.9", "--no-history"});
    ASSERT_EQ(run.status, 0) << device << ": " << run.err;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600)) << device;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 4u) << device << ": " << run.out;
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_GE(seconds_between(fields_of(lines[1])[0], fields_of(lines[3])[0]), 0.55) << device;
  }
}

TEST_F(TrendTest, HistoryGivesBackExactlyTheCsvTheTrendWroteAndDrawsItAsSvg) {
  const ProgramRun trend =
      qirhost({"trend", "--interval", "1", "--duration", "4", "--history", history(), "--csv", path("trend.csv")});
  ASSERT_EQ(trend.status, 0) << trend.err;
  EXPECT_EQ(trend.out, "");  // the CSV went to its file
  const std::string csv = read_file(path("trend.csv"));
  ASSERT_EQ(lines_of(csv).size(), 5u) << csv;

  const ProgramRun all =
      qirhost({"history", "flow_value", "flow_analog_value", "flow_totalisator", "--history", history()});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, csv);

  // A range: from the second sample's time up to, not including, the fourth's.
  const auto lines = lines_of(csv);
  const std::string second = fields_of(lines[2])[0], fourth = fields_of(lines[4])[0];
  const ProgramRun range = qirhost({"history", "flow_totalisator", "--history", history(), "--since",
                                    second.substr(0, 19), "--until", fourth.substr(0, 19)});
  ASSERT_EQ(range.status, 0) << range.err;
  // Whole seconds apart from a start with milliseconds: the bounds, cut to whole seconds, take the second
  // and the third sample.
  auto totaliser_line = [&](std::size_t i) { return fields_of(lines[i])[0] + "," + fields_of(lines[i])[3] + "\n"; };
  EXPECT_EQ(range.out, "time,flow_totalisator\n" + totaliser_line(2) + totaliser_line(3));
  // Bounds beyond what the clock holds in nanoseconds are as far as it goes, not an overflow.
  const ProgramRun far = qirhost(
      {"history", "flow_totalisator", "--history", history(), "--since", "1000-01-01", "--until", "2999-01-01"});
  ASSERT_EQ(far.status, 0) << far.err;
  EXPECT_EQ(far.out,
            "time,flow_totalisator\n" + totaliser_line(1) + totaliser_line(2) + totaliser_line(3) + totaliser_line(4));

  const ProgramRun plot =
      qirhost({"history", "flow_value", "flow_analog_value", "--history", history(), "--svg", path("plot.svg")});
  ASSERT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(plot.out, "");
  const std::string svg = read_file(path("plot.svg"));
  EXPECT_THAT(svg, HasSubstr("<svg "));
  EXPECT_THAT(svg, HasSubstr(R"(data-variable="flow_value")"));
  EXPECT_THAT(svg, HasSubstr(R"(data-variable="flow_analog_value")"));
  EXPECT_THAT(svg, HasSubstr("flow_analog_value [mA]"));
}

TEST_F(TrendTest, ADeviceThatFallsSilentEndsTheTrendWithTheSamplesTakenKept) {
  // Command 0 and three samples are answered, then nothing.
  const ProgramRun run =
      qirhost({"trend", "--interval", "1", "--duration", "10", "--history", history(), "--sim-silent-after", "4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("3 samples kept"));
  const auto lines = lines_of(run.out);
  EXPECT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(run.out.back(), '\n');
  const ProgramRun kept =
      qirhost({"history", "flow_value", "flow_analog_value", "flow_totalisator", "--history", history()});
  EXPECT_EQ(kept.out, run.out);
}

TEST_F(TrendTest, CtrlCEndsALiveTrendWithCompleteLinesAndTheSamplesKept) {
  InteractiveProgram trend(qirhost_command({"trend", "--interval", "0.1", "--history", history()}), 30);
  ASSERT_TRUE(trend.wait_for_out(kHeader + "\n"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(trend.wait_for_out("Z,"));  // samples come on the wall clock
  trend.signal(SIGINT);
  const ProgramRun run = trend.finish();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_FALSE(run.killed);
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  const auto lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 4u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(fields_of(lines[i]).size(), 4u) << lines[i];
  const ProgramRun kept =
      qirhost({"history", "flow_value", "flow_analog_value", "flow_totalisator", "--history", history()});
  EXPECT_EQ(kept.out, run.out);
}

TEST_F(TrendTest, KeepsItsHistoryBesideTheAuditTrailUnlessToldNotTo) {
  const std::string data_home = path("data");
  const std::string kept_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  const ProgramRun off = qirhost({"trend", "--interval", "1", "--duration", "2", "--no-history"});
  const bool made_when_off = std::filesystem::exists(path("data/qirhost/history.db"));
  const ProgramRun on = qirhost({"trend", "--interval", "1", "--duration", "2"});
  const ProgramRun back = qirhost({"history", "flow_value"});
  setenv("XDG_DATA_HOME", kept_home.c_str(), 1);

  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_FALSE(made_when_off);
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_TRUE(std::filesystem::exists(path("data/qirhost/history.db")));
  EXPECT_EQ(lines_of(back.out).size(), 3u) << back.out;
}

TEST_F(TrendTest, AMenuIsSampledForWhatOfItTheDeviceGivesAsNumbers) {
  const ProgramRun run =
      qirhost({"trend", "menu_Header", "--interval", "1", "--duration", "2", "--no-history", "--pcap", path("h.pcap")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The tag is text; the header status is the host's own.
  EXPECT_THAT(run.err, HasSubstr("tag is left out of the trend"));
  EXPECT_THAT(run.err, HasSubstr("header_status is left out of the trend"));
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "time,device_type,software_revision,flow_value,flow_analog_value,write_protect");
  // Command 0 carries the revision and device type, command 3 the flow, command 15 the write protection.
  const auto requests = requests_in(path("h.pcap"));
  EXPECT_EQ(std::count(requests.begin(), requests.end(), 3), 2) << ::testing::PrintToString(requests);
}

TEST_F(TrendTest, BadInputIsRefusedBeforeAnythingIsSampled) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"trend", "--interval", "0"}, "--interval"},
      {{"trend", "--interval", "0.05"}, "--interval must be a number of seconds from 0.1 to 3600"},
      {{"trend", "--interval", "1e300"}, "--interval must be a number of seconds from 0.1 to 3600"},
      {{"trend", "--duration", "-1"}, "--duration"},
      {{"trend", "no_such_menu"}, "no_such_menu"},
      {{"trend", "UPLOAD_MENU_DTM"}, "holds a number"},  // tag, descriptor, message and date: nothing to draw
      {{"history", "flow_valu"}, "flow_value"},
      {{"history", "flow_value", "--since", "yesterday"}, "--since"},
      {{"history", "flow_value", "--since", "2026-12-14", "--until", "2026-12-13"}, "--until"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--history", history()});
    const ProgramRun run = qirhost(args);
    EXPECT_EQ(run.status, 2) << c.args[1] << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.says)) << c.args[1];
    EXPECT_EQ(run.out, "") << c.args[1];
  }
}

}  // namespace
}  // namespace qirtest
