// The audit trail as a record: what it says was sent is what went on the line (checked in the capture),
// nothing is claimed for a command that never went out, a run's outcome is told truly, every record names
// who and why, a record lost after the device changed is said, and a database an older qirhost made still
// reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "hart/encoding.h"
#include "tests/support/full_disk.h"
#include "tests/support/hart_capture.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

// Every run through audited() leaves both a database and a capture of the line, so a record can be
// compared with the bytes that were really sent.
class AuditRecordTest : public ::testing::Test {
 protected:
  std::filesystem::path database() const { return folder_.path() / "audit.db"; }
  std::filesystem::path capture() const { return folder_.path() / "line.pcap"; }

  ProgramRun audited(std::vector<std::string> args) const {
    args.insert(args.end(), {"--audit", database().string(), "--pcap", capture().string()});
    return qirhost(args);
  }

  Json listing() const {
    const ProgramRun run = qirhost({"audit", "--json", "--audit", database().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
  }

  // Leaves out the records of runs, so that an index or a count here refers to values only.
  Json changes() const {
    Json out = Json::array();
    for (const auto& record : listing())
      if (record["kind"] == "change") out.push_back(record);
    return out;
  }

  // The floats the requests of `command` carried first, in the order they went on the line.
  std::vector<float> sent_on_line(int command) const {
    std::vector<float> sent;
    for (const auto& captured : hart::frames_in_capture(capture()))
      if (captured.frame.type == hart::FrameType::Request && captured.frame.command == command &&
          captured.frame.counted.size() >= 4)
        sent.push_back(hart::get_float(hart::ByteView(captured.frame.counted.data(), 4)));
    return sent;
  }

  TempFolder folder_;
};

// What a record says was sent is the float the request carried: neither the display format's rounding
// (2.555 shown as 2.56) nor the value the method assigned before the engineer's entry (the trim's 4).
struct WireCase {
  std::string name;
  std::vector<std::string> args;
  // A run may send several commands; the test compares just the records and requests of this one.
  int command;
  std::vector<std::string> sent;  // as recorded, in order
};

class AuditWireTest : public AuditRecordTest, public ::testing::WithParamInterface<WireCase> {};

// Checks the record twice: as text against the expected form, and as a number against the float in
// the captured request.
TEST_P(AuditWireTest, RecordsWhatTheRequestCarried) {
  const auto& c = GetParam();
  const ProgramRun run = audited(c.args);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> recorded;
  for (const auto& change : changes())
    if (change["command"] == c.command) recorded.push_back(change["sent"].get<std::string>());
  EXPECT_EQ(recorded, c.sent);
  const std::vector<float> on_line = sent_on_line(c.command);
  // Must stop the test on a mismatch, because the loop below indexes both lists together. It also
  // catches a request that was sent and not recorded.
  ASSERT_EQ(on_line.size(), recorded.size());
  // Parsed back as float, not double: "2.555" has no exact binary form, and only the nearest float
  // equals the one in the request.
  for (std::size_t i = 0; i < on_line.size(); ++i) EXPECT_EQ(std::stof(recorded[i]), on_line[i]) << recorded[i];
}

// The same trim appears twice, once for command 45 and once for command 46, because a case looks
// at one command. In the last case both attempts with command 45 must appear, in the order they
// were made.
INSTANTIATE_TEST_SUITE_P(
    Requests, AuditWireTest,
    ::testing::Values(WireCase{"WriteBeyondTheDisplayFormat", {"write", "flow_damping_value=2.555"}, 34, {"2.555"}},
                      WireCase{"ZeroTrimReading",
                               {"run", "dac_trim", "--answer", "4.02", "--answer", "0", "--answer", "20.05", "--answer",
                                "0"},
                               45,
                               {"4.02"}},
                      WireCase{"GainTrimReading",
                               {"run", "dac_trim", "--answer", "4.02", "--answer", "0", "--answer", "20.05", "--answer",
                                "0"},
                               46,
                               {"20.05"}},
                      // A trim the device refused is recorded with the reading sent, then the one it took.
                      WireCase{"RefusedReading",
                               {"run", "dac_trim", "--answer", "4.7", "--answer", "4.01", "--answer", "0", "--answer",
                                "20", "--answer", "0", "--sim-reply", "45=3"},
                               45,
                               {"4.7", "4.01"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(AuditRecordTest, ARefusedMethodCommandKeepsWhatWasSentAndClaimsNothingTaken) {
  audited({"run", "dac_trim", "--answer", "4.7", "--answer", "4.01", "--answer", "0", "--answer", "20", "--answer",
           "0", "--sim-reply", "45=3"});
  const Json all = changes();
  // Found by its response code and not by position, as the repeated attempt is recorded under the
  // same command.
  const auto refused = std::find_if(all.begin(), all.end(), [](const Json& r) { return r["response_code"] == 3; });
  // Ends the test before the iterator is dereferenced if no record was refused.
  ASSERT_NE(refused, all.end()) << all.dump(2);
  EXPECT_EQ((*refused)["command"], 45);
  EXPECT_EQ((*refused)["sent"], "4.7");
  EXPECT_EQ((*refused)["outcome"], "refused");
  EXPECT_EQ((*refused)["after"], nullptr);
}

TEST_F(AuditRecordTest, AWriteWhoseReadBackGoesUnansweredKeepsWhatTheWritesReplyEchoed) {
  // Command 0, the tag, the value before, the write: then the device falls silent.
  const ProgramRun write = audited({"write", "flow_damping_value=2.5", "--sim-silent-after", "5"});
  // The write itself was answered with code 0, yet the program exits with 1 because it couldn't
  // read the value back.
  EXPECT_EQ(write.status, 1);
  const Json all = changes();
  ASSERT_EQ(all.size(), 1u) << all.dump(2);
  EXPECT_EQ(all[0]["sent"], "2.5");
  EXPECT_EQ(all[0]["response_code"], 0);
  // This comes from the reply to the write, in the display format, whereas `sent` keeps the plain
  // number 2.5. With no later read to support it, the outcome stays "unconfirmed".
  EXPECT_EQ(all[0]["after"], "2.50 s");
  EXPECT_EQ(all[0]["outcome"], "unconfirmed");
}

// Nothing is recorded for a command that never went on the line, whatever stopped it.
struct NotSentCase {
  std::string name;
  std::vector<std::string> args;
  std::string trigger;  // the step where the disk is full; "" for none
  // Its absence from the capture is what proves that the command wasn't sent.
  int command;          // not in the capture
  std::string said;
};

class AuditNotSentTest : public AuditRecordTest, public ::testing::WithParamInterface<NotSentCase> {};

// Looks at both sides: the trail holds no change, and the line never carried the command.
TEST_P(AuditNotSentTest, LeavesNoRecordClaimingItWasSent) {
  const auto& c = GetParam();
  // Set up before the program starts, so that the run meets the full disk at the chosen step.
  if (!c.trigger.empty()) fill_disk_at(database(), c.trigger);
  const ProgramRun run = audited(c.args);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr(c.said));
  // With two values for one command, the first may have been stored before the second fails; it
  // must be gone as well.
  EXPECT_TRUE(changes().empty()) << changes().dump(2);
  EXPECT_FALSE(requested_in_capture(capture(), c.command));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, AuditNotSentTest,
    ::testing::Values(
        // Two values of one command: the second cannot be kept, so neither is sent nor left recorded.
        NotSentCase{"DiskFullAtTheSecondValueOfACommand",
                    {"write", "flow_upper_range_value=100", "flow_lower_range_value=5"},
                    "BEFORE INSERT ON entries WHEN NEW.variable = 'flow_upper_range_value'",
                    35,
                    "database or disk is full"},
        // The write needs the lower range value the device will not give: its command never goes out.
        NotSentCase{"AValueTheRequestCarriesCannotBeRead",
                    {"write", "flow_upper_range_value=100", "--sim-silent", "15"},
                    "",
                    35,
                    "could not be read"}),
    [](const auto& info) { return info.param.name; });

// A change the device confirmed whose record is lost is said plainly, with exit status 1.
struct LostRecordCase {
  std::string name;
  std::vector<std::string> args;
  // The condition of an SQL trigger, which picks the one database step that fails while the others
  // go through.
  std::string trigger;
  // The part of the message that says which record was lost, checked in addition to the database's
  // own error.
  std::string said;
};

class AuditLostRecordTest : public AuditRecordTest, public ::testing::WithParamInterface<LostRecordCase> {};

// Standard error must give both the cause and the lost record, and the status must be 1 although
// the device did what it was told.
TEST_P(AuditLostRecordTest, IsSaidOnStandardError) {
  const auto& c = GetParam();
  std::vector<std::string> args = c.args;
  // A download needs a file, and its path is known only once the test's folder exists. The case
  // therefore holds just the subcommand, and the path is inserted after it, giving "download",
  // then the path of set.json.
  if (args.front() == "download") {
    const auto file = folder_.path() / "set.json";
    // The file comes from an upload, so it has the form a download accepts. This happens before
    // the disk is made full.
    ASSERT_EQ(qirhost({"upload", "-o", file.string()}).status, 0);
    std::ifstream in(file);
    Json data = Json::parse(in);
    // One value is changed so that the download has something to write. Number and text are
    // changed together to keep the entry consistent.
    data["values"]["flow_damping_value"]["value"] = 7.5;
    data["values"]["flow_damping_value"]["text"] = "7.50";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(file) << data.dump();
    args.insert(args.begin() + 1, file.string());
  }
  fill_disk_at(database(), c.trigger);
  const ProgramRun run = audited(args);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr("database or disk is full"));
  EXPECT_THAT(run.err, HasSubstr(c.said));
}

// The triggers follow how the records are made. A write's row exists before the answer and is
// updated to "confirmed", so its case fails the update. A method's change is first inserted after
// its command was sent, so that case fails the insert. A run's row is inserted at the start and
// updated at the end.
INSTANTIATE_TEST_SUITE_P(
    Commands, AuditLostRecordTest,
    ::testing::Values(LostRecordCase{"Write",
                                     {"write", "flow_damping_value=2.5"},
                                     "BEFORE UPDATE ON entries WHEN NEW.outcome = 'confirmed'",
                                     "flow_damping_value confirmed but not recorded"},
                      LostRecordCase{"Download",
                                     {"download"},
                                     "BEFORE UPDATE ON entries WHEN NEW.outcome = 'confirmed'",
                                     "flow_damping_value confirmed but not recorded"},
                      LostRecordCase{"Run",
                                     {"run", "loop_test", "--answer", "0", "--answer", "3"},
                                     "BEFORE INSERT ON entries WHEN NEW.kind = 'change'",
                                     "flow_analog_value sent but not recorded"},
                      LostRecordCase{"RunsEnd",
                                     {"run", "loop_test", "--answer", "0", "--answer", "3"},
                                     "BEFORE UPDATE ON entries WHEN NEW.kind = 'run'",
                                     "the end of the run is not recorded"},
                      LostRecordCase{"Calibration",
                                     {"run", "loop_test", "--answer", "0", "--answer", "3"},
                                     "BEFORE INSERT ON calibrations",
                                     "the calibration of loop_test is not recorded"}),
    [](const auto& info) { return info.param.name; });

// How a run ended, as the trail records it; the exit status stays as the run's contract fixes it.
struct RunEndCase {
  std::string name;
  std::vector<std::string> args;
  // Expected both from the program and in the record.
  int status;
  std::string outcome;
};

class AuditRunEndTest : public AuditRecordTest, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(AuditRunEndTest, IsRecordedTruly) {
  const auto& c = GetParam();
  const ProgramRun run = audited(c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  const Json records = listing();
  // Stops here on an empty trail, since the checks below read the first record.
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["kind"], "run");
  EXPECT_EQ(records[0]["outcome"], c.outcome);
  EXPECT_EQ(records[0]["exit_status"], c.status);
}

// Status and outcome are set separately because neither follows from the other: a cancelled run
// exits with 0 just like a completed one, and "failed" goes with 1 for a silent device but with 2
// for a bad answer.
INSTANTIATE_TEST_SUITE_P(
    Ends, AuditRunEndTest,
    ::testing::Values(
        // The trim always ends through its own abort: its abort method takes the loop back to normal.
        RunEndCase{"FinishedTrim",
                   {"run", "dac_trim", "--answer", "4.02", "--answer", "0", "--answer", "20.05", "--answer", "0"},
                   0,
                   "completed"},
        RunEndCase{"LoopTestEnded", {"run", "loop_test", "--answer", "0", "--answer", "3"}, 0, "completed"},
        RunEndCase{"CancelledPrompt", {"run", "loop_test", "--answer", "0", "--cancel-at", "3"}, 0,
                   "cancelled by the user"},
        RunEndCase{"GaveUpOnARefusal",
                   {"run", "loop_test", "--answer", "0", "--sim-reply", "40=11"},
                   1,
                   "aborted by the method"},
        RunEndCase{"NoAnswer", {"run", "loop_test", "--answer", "0", "--answer", "3", "--sim-silent", "40"}, 1,
                   "failed"},
        RunEndCase{"BadScriptAnswer", {"run", "loop_test", "--answer", "7"}, 2, "failed"}),
    [](const auto& info) { return info.param.name; });

// Works out the expected account from the effective user id. An id without an entry in the user
// database, as can happen in a container, gives the text "uid" and the number.
std::string account_here() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "uid " + std::to_string(geteuid());
}

std::string host_here() {
  // One byte longer than the longest name and filled with zeros. gethostname is told one byte
  // less, so the last zero remains and the text is terminated even when the name is cut.
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// Checks who and why on a single write and on a run, where the reason must reach the changes as
// well as the run itself.
TEST_F(AuditRecordTest, EveryRecordNamesWhoAndWhy) {
  ASSERT_EQ(audited({"write", "flow_damping_value=2.5", "--user", "J. Doe", "--reason", "work order 4711"}).status, 0);
  ASSERT_EQ(audited({"run", "loop_test", "--answer", "0", "--answer", "3", "--reason", "loop check"}).status, 0);
  const Json records = listing();
  // One record from the write, then three from the run: the run itself and its two commands.
  ASSERT_EQ(records.size(), 4u) << records.dump(2);
  for (const auto& record : records) {
    EXPECT_EQ(record["account"], account_here());
    EXPECT_EQ(record["host"], host_here());
  }
  EXPECT_EQ(records[0]["user"], "J. Doe");
  EXPECT_EQ(records[0]["reason"], "work order 4711");
  for (int i = 1; i < 4; ++i) {
    // Without --user the field is null, while the account is still recorded.
    EXPECT_EQ(records[i]["user"], nullptr);
    EXPECT_EQ(records[i]["reason"], "loop check");
  }
  const std::string text = qirhost({"audit", "--audit", database().string()}).out;
  // The given name follows the account and doesn't replace it; the line of the run below has no
  // "as" part because no name was given.
  EXPECT_THAT(text, HasSubstr("confirmed  sent 2.5  by " + account_here() + "@" + host_here() +
                              " as J. Doe  reason: work order 4711\n"));
  EXPECT_THAT(text, HasSubstr("completed  by " + account_here() + "@" + host_here() + "  reason: loop check\n"));
}

// A line break, a tab and a text of 501 characters are each refused.
TEST_F(AuditRecordTest, ANameOrReasonTheTrailCannotTakeIsBadInputAndNothingIsSent) {
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--reason", "two\nlines"}, {"--user", "tab\there"},
        {"--reason", std::string(501, 'x')}}) {
    std::vector<std::string> args = {"write", "flow_damping_value=2.5"};
    args.insert(args.end(), bad.begin(), bad.end());
    const ProgramRun run = audited(args);
    EXPECT_EQ(run.status, 2) << bad[0];
    EXPECT_THAT(run.err, HasSubstr(bad[0]));
  }
  // No capture file exists after three refused runs, so none of them got as far as the line.
  EXPECT_FALSE(std::filesystem::exists(capture()));
  // A reason has nowhere to go without a trail, so the two options together are bad input.
  EXPECT_EQ(qirhost({"write", "flow_damping_value=2.5", "--no-audit", "--reason", "why"}).status, 2);
}

// Makes a database by hand without the columns for account, host, user, reason and sent value,
// then lists it, writes to it and lists it again.
TEST_F(AuditRecordTest, ADatabaseOfAnOlderQirhostGainsTheNewColumnsAndStillLists) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
  const char* old_schema = R"(
CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, time TEXT NOT NULL,
  source TEXT NOT NULL, manufacturer_id INTEGER, device_type INTEGER, device_id INTEGER, tag TEXT NOT NULL,
  variable TEXT NOT NULL, before TEXT NOT NULL, after TEXT NOT NULL, command INTEGER, response_code INTEGER,
  outcome TEXT NOT NULL, method TEXT NOT NULL, ended TEXT NOT NULL, exit_status INTEGER,
  run INTEGER REFERENCES entries(id));
INSERT INTO entries (kind, time, source, manufacturer_id, device_type, device_id, tag, variable, before, after,
  command, response_code, outcome, method, ended) VALUES ('change', '2026-01-02T03:04:05.000Z', 'write', 126, 82,
  1193046, 'FT-101', 'flow_damping_value', '1.00 s', '3.00 s', 34, 0, 'confirmed', '', '');)";
  ASSERT_EQ(sqlite3_exec(db, old_schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed before the program runs, so this test's connection can't hold a lock on the file.
  sqlite3_close(db);

  const ProgramRun before = qirhost({"audit", "--audit", database().string()});
  ASSERT_EQ(before.status, 0) << before.err;
  // The whole output is compared: an old record must show no empty "sent", "by" or "reason" parts.
  EXPECT_EQ(before.out,
            "2026-01-02T03:04:05.000Z  1193046  FT-101  flow_damping_value  1.00 s -> 3.00 s  command 34/0  "
            "confirmed\n");
  // This write stores a reason and a sent value in the old file, which works only if the missing
  // columns have been added.
  ASSERT_EQ(audited({"write", "flow_damping_value=2.5", "--reason", "after the update"}).status, 0);
  const Json records = listing();
  ASSERT_EQ(records.size(), 2u);
  // What the old record never held is listed as null, while its own values stay as they were.
  EXPECT_EQ(records[0]["account"], nullptr);
  EXPECT_EQ(records[0]["sent"], nullptr);
  EXPECT_EQ(records[0]["after"], "3.00 s");
  EXPECT_EQ(records[1]["reason"], "after the update");
  EXPECT_EQ(records[1]["sent"], "2.5");
}

// Covers the `sent` field, which would otherwise repeat the code exactly as the request carried
// it.
TEST_F(AuditRecordTest, LockCodesAreRecordedAsChangedOnTheLineToo) {
  ASSERT_EQ(audited({"write", "customer_code=4321"}).status, 0);
  const Json all = changes();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["sent"], "(changed)");
  // The whole listing is searched, so the code may not turn up in another field either.
  EXPECT_THAT(listing().dump(), Not(HasSubstr("4321")));
}

}  // namespace
}  // namespace qirtest
