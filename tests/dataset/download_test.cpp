// qirhost download as an engineer runs it on a replacement device: what differs is written, read back and
// reported value by value; a write-protected device, a device of another type and a device that stops
// answering each end with a report that claims nothing the device did not confirm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/hart_capture.h"
#include "tests/support/program.h"
#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

struct Row {
  std::string status;
  std::string rest;  // the value and, in brackets, the detail
};

// The report's rows by variable; the summary line is left out.
std::map<std::string, Row> report_rows(const std::string& out) {
  static const std::set<std::string> kStatuses = {"confirmed", "unchanged",   "refused",
                                                  "skipped",   "unconfirmed", "unsent"};
  std::map<std::string, Row> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string status, name;
    words >> status >> name;
    if (!kStatuses.count(status)) continue;
    std::string rest;
    std::getline(words, rest);
    rows[name] = {status, rest.substr(rest.find_first_not_of(' ') == std::string::npos ? rest.size()
                                                                                       : rest.find_first_not_of(' '))};
  }
  return rows;
}

std::vector<std::string> with_status(const std::map<std::string, Row>& rows, const std::string& status) {
  std::vector<std::string> names;
  for (const auto& [name, row] : rows)
    if (row.status == status) names.push_back(name);
  return names;
}

// A configuration made offline from the simulated device's, with the damping, a range and the tag changed.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { make_offline_data_set(file(), {"flow_damping_value=2.5", "flow_range1_value=20", "tag=FT-200"}); }

  std::string file() const { return (folder_.path() / "ft-200.json").string(); }
  std::string path(const char* name) const { return (folder_.path() / name).string(); }
  std::string database() const { return path("audit.db"); }

  // As `offline set` edits it.
  void edit(const std::vector<std::string>& assignments) {
    qirhost::edit_data_set(engine_options(), file(), assignments, false);
  }

  ProgramRun download(std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"download", file(), "--audit", database()};
    args.insert(args.end(), options.begin(), options.end());
    return qirhost(args);
  }

  Json audit_records() {
    const ProgramRun run = qirhost({"audit", "--json", "--audit", database()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out.empty() ? Json::array() : Json::parse(run.out);
  }

  TempFolder folder_;
};

TEST_F(DownloadTest, WritesWhatDiffersAndConfirmsEachValue) {
  const ProgramRun run = download();
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto rows = report_rows(run.out);
  EXPECT_EQ(with_status(rows, "confirmed"),
            (std::vector<std::string>{"flow_damping_value", "flow_range1_value", "tag"}));
  EXPECT_EQ(rows.at("flow_damping_value").rest, "2.50 s");
  EXPECT_EQ(rows.at("tag").rest, "FT-200");
  EXPECT_EQ(rows.at("flow_units").status, "unchanged");
  // The second range means nothing while the range switch is off.
  EXPECT_EQ(rows.at("flow_range2_value").status, "skipped");
  EXPECT_THAT(rows.at("flow_range2_value").rest, HasSubstr("(not valid under the data set's values)"));
  EXPECT_THAT(with_status(rows, "refused"), IsEmpty());
  EXPECT_THAT(run.out, HasSubstr("\n3 confirmed, "));

  // Each value sent is in the audit trail with what the device held before and after.
  const Json records = audit_records();
  ASSERT_EQ(records.size(), 3u) << records.dump(1);
  for (const auto& record : records) {
    EXPECT_EQ(record["source"], "download");
    EXPECT_EQ(record["outcome"], "confirmed");
    EXPECT_NE(record["before"], record["after"]);
  }
}

TEST_F(DownloadTest, AllWritesEveryValueTheDataSetMayWrite) {
  const ProgramRun run = download({"--all"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto rows = report_rows(run.out);
  EXPECT_THAT(with_status(rows, "unchanged"), IsEmpty());
  EXPECT_GT(with_status(rows, "confirmed").size(), 30u);
}

TEST_F(DownloadTest, DryRunPrintsThePlanAndWritesNothing) {
  const std::string capture = path("plan.pcap");
  const ProgramRun run = download({"--dry-run", "--pcap", capture});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("plan for the device on sim: 3 commands, 3 values (nothing sent)\n"
                                  "  1. command 145: flow_range1_value = 20 Cum/h\n"
                                  "  2. command 34: flow_damping_value = 2.50 s\n"
                                  "  3. command 18: tag = FT-200\n"));
  EXPECT_THAT(run.out, HasSubstr("skipped: flow_range2_value (not valid under the data set's values)"));
  for (const auto& captured : hart::frames_in_capture(capture)) {
    const int command = captured.frame.command;
    EXPECT_TRUE(command == 0 || command == 12 || command == 13 || command == 15 || command == 144)
        << "command " << command << " sent by a dry run";
  }
  EXPECT_THAT(audit_records(), IsEmpty());
}

// In German: the report's words and the values' texts; the audit trail keeps the host's English texts.
TEST_F(DownloadTest, ReportsInTheLanguageAskedAndAuditsInEnglish) {
  edit({"flow_noise_suppression=2"});
  const ProgramRun plan = download({"--dry-run", "--lang", "de"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_THAT(plan.out, StartsWith("Plan für das Gerät an sim: 4 Kommandos, 4 Werte (nichts gesendet)\n"));
  EXPECT_THAT(plan.out, HasSubstr(". Kommando 145: flow_noise_suppression = Mittel (2)\n"));
  EXPECT_THAT(plan.out, HasSubstr("übersprungen: flow_range2_value (unter den Werten des Datensatzes nicht gültig)"));

  const ProgramRun run = download({"--lang", "de"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_THAT(run.out, HasSubstr("bestätigt    flow_noise_suppression       Mittel (2)\n"));
  EXPECT_THAT(run.out, HasSubstr("unverändert  flow_range_switch            Aus (0)\n"));
  EXPECT_THAT(run.out, HasSubstr("\n4 bestätigt, "));
  std::map<std::string, Json> audited;
  for (const auto& record : audit_records()) audited[record["variable"]] = record;
  EXPECT_EQ(audited["flow_noise_suppression"]["before"], "Off (0)");
  EXPECT_EQ(audited["flow_noise_suppression"]["after"], "Medium (2)");
  EXPECT_EQ(download({"--lang", "es"}).status, 2);
}

// A unit written makes the device convert the values given in it: they are read again before anything
// else is written, so that the rest is judged against what the device now holds.
TEST_F(DownloadTest, TheValuesInAUnitWrittenAreReadAgainBeforeTheRest) {
  edit({"flow_units=17"});
  const std::string capture = path("units.pcap");
  const ProgramRun run = download({"--pcap", capture});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  std::vector<int> requests;
  for (const auto& captured : hart::frames_in_capture(capture))
    if (captured.frame.type == hart::FrameType::Request) requests.push_back(captured.frame.command);
  const auto unit_write = std::find(requests.begin(), requests.end(), 44);
  ASSERT_NE(unit_write, requests.end());
  const auto next_write =
      std::find_if(unit_write + 1, requests.end(), [](int c) { return c == 145 || c == 34 || c == 18; });
  const std::vector<int> between(unit_write + 1, next_write);
  EXPECT_GE(between.size(), 3u);
  EXPECT_NE(std::find(between.begin(), between.end(), 144), between.end());
}

// The lock codes are compared and reported, never shown: not in the report, not in the trail.
TEST_F(DownloadTest, LockCodesAreNeverShown) {
  edit({"customer_code=4321", "code_entry=4321"});
  const ProgramRun run = download();
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto rows = report_rows(run.out);
  EXPECT_EQ(rows.at("customer_code").status, "confirmed");
  EXPECT_EQ(rows.at("customer_code").rest, "(hidden)");
  EXPECT_EQ(rows.at("code_entry").rest, "(hidden)");
  EXPECT_THAT(run.out + run.err, Not(HasSubstr("4321")));
  EXPECT_THAT(audit_records().dump(), Not(HasSubstr("4321")));
}

// A data set whose code entry protects the device would lock the download out of everything after it:
// the codes go last, and the report says so.
TEST_F(DownloadTest, CodesThatProtectTheDeviceAreWrittenLast) {
  edit({"code_entry=-1"});
  const ProgramRun plan = download({"--dry-run"});
  EXPECT_THAT(plan.out,
              HasSubstr("  4. command 145: code_entry = (hidden) (last: it makes the device write-protected)"));

  const ProgramRun run = download();
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto rows = report_rows(run.out);
  EXPECT_EQ(with_status(rows, "confirmed"),
            (std::vector<std::string>{"code_entry", "flow_damping_value", "flow_range1_value", "tag"}));
  EXPECT_THAT(run.out, HasSubstr("code_entry was written last: with the data set's code entry the device is "
                                 "write-protected"));
  const Json records = audit_records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records.back()["variable"], "code_entry");
}

// The device always takes a code entry; one that is not the device's code leaves it protected.
TEST_F(DownloadTest, AWriteProtectedDeviceRefusesAndNothingIsClaimed) {
  edit({"code_entry=1111"});
  const ProgramRun run = download({"--sim-set", "customer_code=5678"});
  EXPECT_EQ(run.status, 1) << run.out;
  const auto rows = report_rows(run.out);
  EXPECT_EQ(with_status(rows, "confirmed"), std::vector<std::string>{"code_entry"});
  for (const char* name : {"flow_damping_value", "flow_range1_value", "tag"}) {
    EXPECT_EQ(rows.at(name).status, "refused") << name;
    EXPECT_THAT(rows.at(name).rest, HasSubstr("answered 7 \"In write protect mode\"")) << name;
  }
  for (const auto& record : audit_records()) {
    if (record["variable"] != "code_entry") {
      EXPECT_EQ(record["outcome"], "refused");
    }
  }
}

TEST_F(DownloadTest, ADeviceOfAnotherTypeGetsNothing) {
  const ProgramRun run = download({"--sim-set", "device_type=5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("is of another type"));
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(audit_records(), IsEmpty());
}

TEST_F(DownloadTest, ADeviceThatFallsSilentMidwayGetsAnExactReport) {
  // The upload before the download and the look at the write protection take some fifty answers; the
  // device answers one write more.
  const ProgramRun run = download({"--sim-silent-after", "52"});
  EXPECT_EQ(run.status, 1) << run.err;
  const auto rows = report_rows(run.out);
  // Nothing is confirmed that was not read back, and nothing read back after the device fell silent.
  EXPECT_THAT(with_status(rows, "confirmed"), IsEmpty());
  EXPECT_EQ(rows.at("flow_range1_value").status, "unconfirmed");
  EXPECT_THAT(rows.at("flow_range1_value").rest, HasSubstr("not read back"));
  EXPECT_EQ(rows.at("tag").status, "unsent");
  EXPECT_THAT(rows.at("tag").rest, HasSubstr("the device stopped answering before it was sent"));
  for (const auto& record : audit_records()) EXPECT_NE(record["outcome"], "confirmed");
}

struct BadDownloadCase {
  const char* name;
  std::vector<std::string> args;  // after "download"; FILE stands for the data set
  const char* message;
};

class BadDownload : public DownloadTest, public ::testing::WithParamInterface<BadDownloadCase> {};

TEST_P(BadDownload, IsRefusedBeforeAnythingIsSent) {
  std::vector<std::string> args = {"download", "--audit", database()};
  for (const auto& arg : GetParam().args) args.push_back(arg == "FILE" ? file() : arg);
  const ProgramRun run = qirhost(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(audit_records(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadDownload,
    ::testing::Values(BadDownloadCase{"SimulatedOptionsForARealDevice",
                                      {"FILE", "--device", "hart-ip://127.0.0.1:1", "--sim-set", "tag=X"},
                                      "for the simulated device only"},
                      BadDownloadCase{"NoSuchFile", {"/nonexistent/ft.json"}, "/nonexistent/ft.json"},
                      BadDownloadCase{"NoFile", {}, "FILE is required"}),
    [](const ::testing::TestParamInfo<BadDownloadCase>& info) { return info.param.name; });

TEST_F(DownloadTest, ADataSetWithABadValueSendsNothing) {
  std::ifstream in(file());
  Json set = Json::parse(in);
  in.close();
  set["values"]["flow_damping_value"]["value"] = 1000;
  std::ofstream(file()) << set.dump(1);
  const ProgramRun run = download();
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("flow_damping_value"));
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(audit_records(), IsEmpty());
}

// An interrupt lets the write on the line finish, reads back what was written and reports the rest unsent.
TEST_F(DownloadTest, AnInterruptStopsAfterTheCommandOnTheLine) {
  Served served(false, {"--sim-delay", "145=300"});
  InteractiveProgram program(qirhost_command({"download", file(), "--all", "--no-audit", "--device", served.url}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  program.signal(SIGINT);
  const ProgramRun run = program.finish();
  EXPECT_EQ(run.status, 130) << run.err;
  const auto rows = report_rows(run.out);
  EXPECT_THAT(run.err, HasSubstr("interrupted: the download stopped after the command on the line"));
  EXPECT_FALSE(with_status(rows, "confirmed").empty()) << run.out;
  EXPECT_EQ(rows.at("tag").status, "unsent");
  EXPECT_THAT(rows.at("tag").rest, HasSubstr("interrupted before it was sent"));
  EXPECT_THAT(with_status(rows, "unconfirmed"), IsEmpty()) << "the write on the line was read back";
}

}  // namespace
}  // namespace qirtest
