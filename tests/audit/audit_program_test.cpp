// The audit trail as the engineer meets it: qirhost write and run record what they send, qirhost audit
// lists it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "tests/audit/damaged_database.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

// Runs the qirhost program itself against a trail in a temporary folder. Each test gets a new
// fixture and so starts without records; within one test, successive runs add to the same file.
class AuditProgramTest : public ::testing::Test {
 protected:
  std::string database() const { return (folder_.path() / "audit.db").string(); }

  // The arguments are taken by value, so adding the trail's path leaves the caller's list as it
  // was.
  ProgramRun audited(std::vector<std::string> args) const {
    args.insert(args.end(), {"--audit", database()});
    return qirhost(args);
  }

  Json listing(std::vector<std::string> filters = {}) const {
    std::vector<std::string> args = {"audit", "--json", "--audit", database()};
    args.insert(args.end(), filters.begin(), filters.end());
    const ProgramRun run = qirhost(args);
    // An EXPECT, because an ASSERT can only be used in a function returning void. If the output is
    // no JSON, the parse below throws and the test fails there.
    EXPECT_EQ(run.status, 0) << run.err;
    return Json::parse(run.out);
  }

  std::string lines() const { return qirhost({"audit", "--audit", database()}).out; }

  TempFolder folder_;
};

TEST_F(AuditProgramTest, AWriteIsListedWithTheValueBeforeAndAfter) {
  // One command with two assignments, which must give two records: one per variable, not one per
  // program run.
  const ProgramRun write = audited({"write", "flow_damping_value=2.5", "tag=FT-200"});
  ASSERT_EQ(write.status, 0) << write.err;

  const Json records = listing();
  // An ASSERT, since the lines below index both records.
  ASSERT_EQ(records.size(), 2u);
  // The records are told apart by variable, so this test does not depend on their order.
  const Json& damping = records[0]["variable"] == "flow_damping_value" ? records[0] : records[1];
  const Json& tag = records[0]["variable"] == "tag" ? records[0] : records[1];
  EXPECT_EQ(damping["kind"], "change");
  EXPECT_EQ(damping["source"], "write");
  // The time is text in UTC with exactly three decimals, for example 2024-01-31T08:05:09.120Z.
  EXPECT_TRUE(
      std::regex_match(damping["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << damping["time"];
  EXPECT_TRUE(damping["before"].is_string());
  EXPECT_THAT(damping["after"].get<std::string>(), HasSubstr("2.5"));
  EXPECT_NE(damping["before"], damping["after"]);
  EXPECT_EQ(damping["command"], 34);
  EXPECT_EQ(damping["response_code"], 0);
  EXPECT_EQ(damping["outcome"], "confirmed");
  EXPECT_TRUE(damping["device_id"].is_number());
  EXPECT_TRUE(damping["manufacturer_id"].is_number());
  EXPECT_TRUE(damping["device_type"].is_number());
  EXPECT_EQ(tag["after"], "FT-200");
  EXPECT_NE(tag["before"], "FT-200");

  const std::string text = lines();
  // The expected line is put together from the JSON record, so the two forms of the listing must
  // agree on the values before and after.
  EXPECT_THAT(text, HasSubstr("flow_damping_value  " + damping["before"].get<std::string>() + " -> " +
                              damping["after"].get<std::string>() + "  command 34/0  confirmed"));

  // The records of another device, or from before tomorrow, are not listed.
  EXPECT_TRUE(listing({"--device-id", std::to_string(damping["device_id"].get<long>() + 1)}).empty());
  // The device's own id must keep both records; without this half, a filter that drops everything
  // would pass the check above.
  EXPECT_EQ(listing({"--device-id", std::to_string(damping["device_id"].get<long>())}).size(), 2u);
  EXPECT_TRUE(listing({"--since", "2999-01-01"}).empty());
  // The same pairing for dates: one far ahead lists nothing, one long past lists both. It also
  // covers the two accepted forms, a date alone and a date with time.
  EXPECT_EQ(listing({"--since", "2000-01-01T00:00:00Z"}).size(), 2u);
}

// What the device answered decides the outcome; `after` is only ever what a read found on the device.
struct WriteOutcomeCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  std::string name;
  std::vector<std::string> fault;
  int status;
  std::string outcome;
  // Held as Json so that a case can expect either a number or null, the latter when the device
  // never answered.
  Json response_code;
  Json after;  // nullptr: nothing; else a text the value after must contain
};

// Derives from the fixture to use the same trail helpers, with one test run per case.
class AuditWriteOutcomeTest : public AuditProgramTest, public ::testing::WithParamInterface<WriteOutcomeCase> {};

TEST_P(AuditWriteOutcomeTest, IsListedAsTheDeviceAnswered) {
  const auto& c = GetParam();
  std::vector<std::string> args = {"write", "flow_damping_value=2.5"};
  args.insert(args.end(), c.fault.begin(), c.fault.end());
  EXPECT_EQ(audited(args).status, c.status);
  const Json records = listing();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["outcome"], c.outcome);
  EXPECT_EQ(records[0]["response_code"], c.response_code);
  // No case names a device to talk to, so each write meets a simulated one still at its starting
  // value of 1.00 s.
  EXPECT_EQ(records[0]["before"], "1.00 s");
  // The null case is handled apart because get<std::string>() throws on a null value.
  if (c.after.is_null()) {
    EXPECT_EQ(records[0]["after"], nullptr);
  } else {
    EXPECT_THAT(records[0]["after"].get<std::string>(), HasSubstr(c.after.get<std::string>()));
  }
}

// Command 34 carries the damping value, so the options aim at it. Code 3 is a refusal with exit
// status 1, while code 8 counts as success with status 0 and has the value read back. The
// write-protected case forces no reply: setting customer_code makes the device itself answer 7.
INSTANTIATE_TEST_SUITE_P(
    Answers, AuditWriteOutcomeTest,
    ::testing::Values(WriteOutcomeCase{"Refused", {"--sim-reply", "34=3"}, 1, "refused", 3, nullptr},
                      WriteOutcomeCase{"SetToNearest", {"--sim-reply", "34=8"}, 0, "set to nearest", 8, "2.50 s"},
                      // No answer: a later read finds the old value, and the write is not claimed.
                      WriteOutcomeCase{"NoAnswer", {"--sim-silent", "34"}, 1, "unknown", nullptr, "1.00 s"},
                      WriteOutcomeCase{
                          "WriteProtected", {"--sim-set", "customer_code=1234"}, 1, "refused", 7, nullptr}),
    [](const auto& info) { return info.param.name; });

TEST_F(AuditProgramTest, AMethodRunIsListedWithTheValuesItsCommandsSent) {
  // 4 mA, then end: the method fixes the current, and its abort method returns the loop to normal.
  const ProgramRun run = audited({"run", "loop_test", "--answer", "0", "--answer", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json records = listing();
  // One record for the run, then one for each of the two times command 40 was sent.
  ASSERT_EQ(records.size(), 3u) << records.dump(2);
  EXPECT_EQ(records[0]["kind"], "run");
  EXPECT_EQ(records[0]["method"], "loop_test");
  EXPECT_EQ(records[0]["exit_status"], 0);
  // The loop test's "End" ends through its abort methods on purpose: a completed run.
  EXPECT_EQ(records[0]["outcome"], "completed");
  EXPECT_TRUE(records[0]["ended"].is_string());
  // The 4 is the current chosen by the first answer, the 0 ends fixed current mode. They are
  // compared as numbers below, so "4" and "4.0" count as equal.
  const std::vector<std::string> sent = {"4", "0"};
  // Record 0 is the run itself, so the commands start at 1 and match sent[i - 1].
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(records[i]["variable"], "flow_analog_value");
    EXPECT_EQ(records[i]["command"], 40);
    EXPECT_EQ(records[i]["response_code"], 0);
    EXPECT_EQ(records[i]["outcome"], "sent");
    // This link ties a command to its run; the method name alone would not tell two runs of
    // loop_test apart.
    EXPECT_EQ(records[i]["run"], records[0]["id"]);
    EXPECT_EQ(records[i]["method"], "loop_test");
    // What the command carried; `after` is what the device answered it holds (leaving fixed current mode,
    // the loop's own current again).
    EXPECT_EQ(std::stod(records[i]["sent"].get<std::string>()), std::stod(sent[i - 1]));
  }
  EXPECT_THAT(lines(), HasSubstr("run loop_test"));
}

TEST_F(AuditProgramTest, AMethodsRefusedCommandIsListedAsRefused) {
  // 20 mA, too high for the device, then end.
  const ProgramRun run = audited({"run", "loop_test", "--answer", "1", "--answer", "3", "--sim-reply", "40=3"});
  const Json records = listing();
  // Only the run and the refused command are required; how many more commands the method sends
  // after a refusal is left open.
  ASSERT_GE(records.size(), 2u) << records.dump(2);
  EXPECT_EQ(records[0]["kind"], "run");
  // Compared with what the program returned, not with a fixed number: the test is about the trail
  // telling the same story as the exit status.
  EXPECT_EQ(records[0]["exit_status"], run.status);
  EXPECT_EQ(records[1]["variable"], "flow_analog_value");
  // The device took nothing: what was sent is recorded, no value it holds afterwards.
  EXPECT_EQ(records[1]["sent"], "20");
  EXPECT_EQ(records[1]["after"], nullptr);
  EXPECT_EQ(records[1]["response_code"], 3);
  EXPECT_EQ(records[1]["outcome"], "refused");
}

TEST_F(AuditProgramTest, LockCodesNeverShowTheirValues) {
  audited({"write", "customer_code=4321"});
  // The device is given the code first, so that the entry has a lock code to match.
  audited({"write", "code_entry=4321", "--sim-set", "customer_code=4321"});
  const Json records = listing();
  ASSERT_EQ(records.size(), 2u) << records.dump(2);
  EXPECT_EQ(records[0]["variable"], "customer_code");
  EXPECT_EQ(records[1]["variable"], "code_entry");
  for (const auto& record : records) {
    // The value before is withheld too, as a code replaced on this device may still be in use on
    // another.
    EXPECT_EQ(record["before"], nullptr);
    EXPECT_EQ(record["after"], "(changed)");
  }
  // Searches the whole dump, so the code would be found in any field, not just in the two checked
  // above.
  EXPECT_THAT(records.dump(), Not(HasSubstr("4321")));
  EXPECT_THAT(lines(), Not(HasSubstr("4321")));
}

TEST_F(AuditProgramTest, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kWrites = 6;
  // Each thread counts failures in an integer of its own, read only after both joins, so the
  // counters need no lock.
  auto writer = [this](const std::string& tag_prefix, int& failures) {
    for (int i = 0; i < kWrites; ++i) {
      const ProgramRun run =
          audited({"write", "tag=" + tag_prefix + std::to_string(i), "flow_damping_value=" + std::to_string(i + 1)});
      if (run.status != 0) ++failures;
    }
  };
  int failures_a = 0, failures_b = 0;
  // std::thread copies its arguments; std::ref makes the writer count in the variable declared
  // here.
  std::thread a(writer, "A-", std::ref(failures_a));
  std::thread b(writer, "B-", std::ref(failures_b));
  a.join();
  b.join();
  EXPECT_EQ(failures_a + failures_b, 0);
  const Json records = listing();
  // Two writers with 6 runs of two values each: 2 * 6 * 2 = 24 records.
  ASSERT_EQ(records.size(), 4u * kWrites);
  std::set<std::string> tags;
  for (const auto& record : records) {
    EXPECT_EQ(record["outcome"], "confirmed");
    if (record["variable"] == "tag") tags.insert(record["after"].get<std::string>());
  }
  // A-0 to A-5 and B-0 to B-5 make 12 different tags. A count alone would miss one record lost and
  // another stored twice.
  EXPECT_EQ(tags.size(), 2u * kWrites);
}

TEST_F(AuditProgramTest, ATrailThatCannotBeOpenedStopsTheWriteBeforeAnythingIsSent) {
  // A device that stays up between program runs, so the read at the end can tell whether a write
  // reached it.
  Served device(false);
  // A path that leads through a plain file cannot be opened by any user, so the test holds for
  // root as well, whom permissions would not stop.
  std::ofstream(folder_.path() / "plain-file") << "not a folder";
  const std::string unopenable = (folder_.path() / "plain-file" / "audit.db").string();

  const ProgramRun write = qirhost({"write", "flow_damping_value=7.5", "--device", device.url, "--audit", unopenable});
  EXPECT_EQ(write.status, 1);
  EXPECT_THAT(write.err, HasSubstr("cannot open the audit trail"));
  EXPECT_EQ(write.out, "");
  const ProgramRun run =
      qirhost({"run", "loop_test", "--answer", "0", "--answer", "3", "--device", device.url, "--audit", unopenable});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("cannot open the audit trail"));

  // The read goes to the same device; 7.5 would show here had the write been sent before the trail
  // was opened.
  const ProgramRun read = qirhost({"read", "flow_damping_value", "--device", device.url});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, Not(HasSubstr("7.5")));
}

TEST_F(AuditProgramTest, NoAuditKeepsNoRecordAndTheDefaultTrailIsInTheDataHome) {
  const char* held = std::getenv("XDG_DATA_HOME");
  // Copied at once, because the setenv below may invalidate the pointer getenv returned.
  const std::string restore = held ? held : "";
  setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
  const auto default_file = folder_.path() / "data" / "qirhost" / "audit.db";

  const ProgramRun off = qirhost({"write", "flow_damping_value=2.5", "--no-audit"});
  // Looked up between the two writes, since the second one creates the file.
  const bool made_by_off = std::filesystem::exists(default_file);
  const ProgramRun on = qirhost({"write", "flow_damping_value=2.5"});
  const ProgramRun listed = qirhost({"audit", "--json"});
  // Put back before the checks, so that a throw from the JSON parse below cannot leave the
  // variable pointing into the temporary folder.
  setenv("XDG_DATA_HOME", restore.c_str(), 1);

  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_FALSE(made_by_off);
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_TRUE(std::filesystem::exists(default_file));
  // The single record is the second write's. The listing names no trail either, so it must look in
  // the same default place as the write.
  EXPECT_EQ(Json::parse(listed.out).size(), 1u);
}

TEST_F(AuditProgramTest, ALimitListsTheLatestRecordsOldestFirst) {
  ASSERT_EQ(audited({"write", "flow_damping_value=2.5", "tag=FT-200"}).status, 0);
  ASSERT_EQ(audited({"write", "flow_damping_value=3"}).status, 0);
  // The trail holds damping 2.5, the tag and damping 3, in that order. A limit of 2 drops the
  // first and keeps the other two in their order.
  const Json latest = listing({"--limit", "2"});
  ASSERT_EQ(latest.size(), 2u) << latest.dump(2);
  EXPECT_EQ(latest[0]["variable"], "tag");
  EXPECT_EQ(latest[1]["after"], "3.00 s");
  // Zero means no records, not an absent limit.
  EXPECT_EQ(listing({"--limit", "0"}).size(), 0u);
  EXPECT_EQ(qirhost({"audit", "--limit", "many", "--audit", database()}).status, 2);
  EXPECT_EQ(qirhost({"audit", "--limit", "-1", "--audit", database()}).status, 2);
}

// Another user's trail, which this one may read and not write (nor make anything beside): it is listed as
// it is. Run as root, the listing runs as nobody, whom the permissions hold.
TEST_F(AuditProgramTest, ATrailThatMayOnlyBeReadIsListed) {
  ASSERT_EQ(audited({"write", "flow_damping_value=2.5"}).status, 0);
  // Taken while the trail is still writable, as the text the restricted listing must repeat
  // exactly.
  const std::string held = lines();
  ASSERT_THAT(held, HasSubstr("flow_damping_value"));
  chmod(database().c_str(), 0444);
  // Without write permission on the folder no file can be made beside the database, so opening it
  // must not depend on creating one.
  chmod(folder_.path().c_str(), 0555);
  std::vector<std::string> command = qirhost_command({"audit", "--audit", database()});
  if (geteuid() == 0)
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  const ProgramRun listed = run_program(command, 60);
  // Given back before the checks, because the files in the folder cannot be removed without write
  // permission on it.
  chmod(folder_.path().c_str(), 0755);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, held);
  EXPECT_EQ(listed.err, "");
  EXPECT_FALSE(std::filesystem::exists(database() + "-wal"));
}

// A damaged trail gets no more records: the write stops before anything is sent, saying why.
TEST_F(AuditProgramTest, ADamagedTrailIsRefusedForWritingWithTheReason) {
  Served device(false);
  make_damaged_trail(database());
  const ProgramRun write = audited({"write", "flow_damping_value=7.5", "--device", device.url});
  EXPECT_EQ(write.status, 1);
  // The text ends at the open bracket, leaving the wording of the detail inside it free.
  EXPECT_THAT(write.err, HasSubstr("cannot open the audit trail " + database() + ": it is damaged ("));
  EXPECT_THAT(write.err, HasSubstr("nothing is added to it"));
  const ProgramRun read = qirhost({"read", "flow_damping_value", "--device", device.url});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, Not(HasSubstr("7.5")));
}

TEST_F(AuditProgramTest, ABadDateIsBadInput) {
  // A well-formed date that the calendar lacks, a date in another form, and a word.
  for (const char* bad : {"2026-02-30", "13/12/2026", "today"}) {
    const ProgramRun run = qirhost({"audit", "--since", bad, "--audit", database()});
    // Status 2 stands for bad input, as with the limits above; a write that fails or is refused
    // ends with 1.
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_THAT(run.err, HasSubstr(bad));
  }
  // Asking for no trail and naming one contradict each other, so the pair is refused as bad input.
  EXPECT_EQ(qirhost({"write", "flow_damping_value=2", "--no-audit", "--audit", database()}).status, 2);
}

}  // namespace
}  // namespace qirtest
