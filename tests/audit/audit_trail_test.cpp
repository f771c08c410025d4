// The audit trail's database as qirhost keeps it: records from several processes at once, the lock codes
// never kept, a database that cannot be opened, and the times `--since` takes.
#include "tools/qirhost/engine/audit/audit_trail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "tests/audit/damaged_database.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/audit/audit_time.h"

namespace qirtest {
namespace {

using qirhost::audit::AuditError;
using qirhost::audit::AuditTrail;
using qirhost::audit::Entry;
using ::testing::HasSubstr;

// Leaves id and time unset. Tests that need another device or a fixed time overwrite the field
// afterwards, so the 123456 here is the device id that the filters and checks below count on.
Entry trail_change(const std::string& variable, const std::string& before, const std::string& after) {
  Entry entry;
  entry.source = "write";
  entry.device = {0x6a, 0x2e, 123456, "FT-100"};
  entry.variable = variable;
  entry.before = before;
  entry.after = after;
  entry.command = 34;
  entry.response_code = 0;
  entry.outcome = "confirmed";
  return entry;
}

TEST(AuditTrailTest, TwoProcessesWritingAtOnceLoseAndCorruptNothing) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  constexpr int kRecords = 200;
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    // The parent opens no database before forking, so the children inherit no open connection and
    // meet only through the file.
    const pid_t pid = fork();
    if (pid == 0) {
      // Each process opens the database itself, as two qirhost runs do, and both start at once.
      try {
        // The trail lives inside the try block, so its destructor has run before _exit(0) is
        // reached; _exit itself would skip it.
        AuditTrail trail(file);
        for (int i = 0; i < kRecords; ++i) {
          trail.record(trail_change("writer_" + std::to_string(writer), std::to_string(i), std::to_string(i + 1)));
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d: %s\n", writer, error.what());
        _exit(1);
      }
      // _exit ends the child here. Returning instead would let it run the rest of this test, and
      // the tests after it, a second time.
      _exit(0);
    }
    writers.push_back(pid);
  }
  // Both writers must have ended before the file is read, or the count below could be taken too
  // early. A child that caught an exception exits with 1 and stops the test here.
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const auto entries = qirhost::audit::read_entries(file);
  ASSERT_EQ(entries.size(), 2u * kRecords);
  std::map<std::string, std::set<int>> seen;
  std::set<std::int64_t> ids;
  for (const auto& e : entries) {
    ids.insert(e.id);
    // Each record pairs i with i + 1, for example "17" with "18", so a row mixed from two records
    // would show up here.
    EXPECT_EQ(std::stoi(e.after), std::stoi(e.before) + 1);
    EXPECT_EQ(e.device.device_id, 123456);
    EXPECT_EQ(e.device.tag, "FT-100");
    EXPECT_EQ(e.outcome, "confirmed");
    // The set drops repeats. With 400 entries in total, 200 different numbers under each of the
    // two names mean that no record was lost and none was written twice.
    seen[e.variable].insert(std::stoi(e.before));
  }
  // Ids have to be unique across both processes, not just within one.
  EXPECT_EQ(ids.size(), entries.size());
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [writer, records] : seen) {
    EXPECT_EQ(records.size(), static_cast<std::size_t>(kRecords)) << writer;
  }
}

TEST(AuditTrailTest, LockCodesAreKeptAsChangedWithoutTheirValues) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  {
    AuditTrail trail(file);
    trail.record(trail_change("customer_code", "1234", "4321"));
    // Equal values before and after: even an entry that changes nothing must be listed as
    // "(changed)".
    trail.record(trail_change("code_entry", "1234", "1234"));
  }
  for (const auto& e : qirhost::audit::read_entries(file)) {
    EXPECT_EQ(e.before, "") << e.variable;
    EXPECT_EQ(e.after, "(changed)") << e.variable;
  }
  // Nor anywhere in the file: the values never reached the database.
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // SQLite may hold recent records in this write-ahead log, so the main file alone would not prove
  // the point. If there is no such file, the stream yields no bytes and the searches below find
  // nothing.
  std::ifstream wal(file.string() + "-wal", std::ios::binary);
  const std::string wal_bytes((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
  // "1234" is also how the device id 123456 begins, so this search relies on the file not holding
  // that id as decimal text.
  for (const char* secret : {"1234", "4321"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(wal_bytes.find(secret), std::string::npos);
  }
}

TEST(AuditTrailTest, ADatabaseThatCannotBeOpenedIsAClearError) {
  TempFolder folder;
  std::ofstream(folder.path() / "plain-file") << "not a folder";
  // The parent of this path is a regular file, so no database can be created under it.
  EXPECT_THROW(AuditTrail(folder.path() / "plain-file" / "audit.db"), AuditError);

  std::ofstream(folder.path() / "not-a-database.db") << "this is text, not a database, and long enough to be read";
  // A try block rather than EXPECT_THROW, because the message is checked too: it must name the
  // file.
  try {
    AuditTrail trail(folder.path() / "not-a-database.db");
    FAIL() << "opened a file that is no database";
  } catch (const AuditError& error) {
    EXPECT_THAT(error.what(), HasSubstr("not-a-database.db"));
  }

  if (geteuid() != 0) {  // root writes anywhere
    const auto locked = folder.path() / "locked";
    std::filesystem::create_directories(locked);
    // 0500 leaves the folder readable and searchable but takes away writing, so no file can be
    // created in it.
    chmod(locked.c_str(), 0500);
    EXPECT_THROW(AuditTrail(locked / "audit.db"), AuditError);
    chmod(locked.c_str(), 0700);
  }
}

TEST(AuditTrailTest, AFilterKeepsOneDeviceAndLaterRecords) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  {
    AuditTrail trail(file);
    Entry old = trail_change("flow_damping_value", "1", "2");
    // Set by hand to fall before the bound of 2026-01-02 used below; the other two records get no
    // time here and are expected to fall after it, whichever device they name.
    old.time = "2026-01-01T10:00:00.000Z";
    trail.record(old);
    Entry other = trail_change("flow_damping_value", "2", "3");
    other.device.device_id = 7;
    trail.record(other);
    trail.record(trail_change("tag", "A", "B"));
  }
  // Without a time bound, the old record and the "tag" record both count; only the one for device
  // 7 drops out.
  EXPECT_EQ(qirhost::audit::read_entries(file, {123456, std::nullopt}).size(), 2u);
  const auto since = qirhost::audit::since_bound("2026-01-02");
  // An empty bound means no limit, as in the call above, so a refused date must stop the test
  // here.
  ASSERT_TRUE(since);
  const auto later = qirhost::audit::read_entries(file, {123456, since});
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].variable, "tag");
  EXPECT_TRUE(qirhost::audit::read_entries(folder.path() / "none.db").empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.db"));  // listing makes no database
}

// The records of a long trail come a page at a time, chosen by the database: the latest first, then the
// page before, each oldest first.
TEST(AuditTrailTest, APageIsTheLatestRecordsBeforeAnyGivenOldestFirst) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  {
    AuditTrail trail(file);
    std::vector<Entry> entries;
    for (int i = 1; i <= 250; ++i) {
      entries.push_back(trail_change("flow_damping_value", std::to_string(i), std::to_string(i + 1)));
      // Records are numbered from 1 in the order of the vector, so even ids belong to device 7 and
      // odd ids to device 123456. The ids expected below rest on this.
      if (i % 2 == 0) entries.back().device.device_id = 7;
    }
    trail.record_all(entries);
    for (const char* method : {"loop_test", "dac_trim"}) {
      qirhost::audit::Calibration calibration;
      calibration.run = 1;
      calibration.method = method;
      calibration.outcome = "completed";
      trail.record_calibration(calibration);
    }
  }
  const auto ids = [](const std::vector<Entry>& entries) {
    std::vector<std::int64_t> found;
    for (const auto& entry : entries) found.push_back(entry.id);
    return found;
  };
  // The page is a record count and an optional id to stop before. The latest 100 of 250 are 151 to
  // 250.
  const auto latest = qirhost::audit::read_entries(file, {}, {100, std::nullopt});
  ASSERT_EQ(latest.size(), 100u);
  EXPECT_EQ(latest.front().id, 151);
  EXPECT_EQ(latest.back().id, 250);
  const auto latest_ids = ids(latest);
  EXPECT_TRUE(std::is_sorted(latest_ids.begin(), latest_ids.end()));
  // The given id is itself left out: before 151 come 50 + 1 = 51 to 150, so neighbouring pages
  // neither overlap nor leave a gap.
  const auto before = qirhost::audit::read_entries(file, {}, {100, latest.front().id});
  ASSERT_EQ(before.size(), 100u);
  EXPECT_EQ(before.front().id, 51);
  EXPECT_EQ(before.back().id, 150);
  // Only ids 1 to 50 lie before 51, so the last page is shorter than the 100 asked for.
  EXPECT_EQ(qirhost::audit::read_entries(file, {}, {100, 51}).size(), 50u);
  EXPECT_EQ(qirhost::audit::read_entries(file, {}, {0, std::nullopt}).size(), 0u);
  // Still 250: the two calibrations recorded above are not listed among the entries.
  EXPECT_EQ(qirhost::audit::read_entries(file).size(), 250u);
  // The filter first, then the page: the latest three of one device's records.
  const auto odd = qirhost::audit::read_entries(file, {123456, std::nullopt}, {3, std::nullopt});
  // Paging before filtering would take 248, 249 and 250 and leave only 249.
  EXPECT_EQ(ids(odd), (std::vector<std::int64_t>{245, 247, 249}));
  const auto last_calibration = qirhost::audit::read_calibrations(file, {}, {1, std::nullopt});
  ASSERT_EQ(last_calibration.size(), 1u);
  EXPECT_EQ(last_calibration[0].method, "dac_trim");
}

std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to compare with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Listing reads: the database stays as it was, and nothing is left beside it. (A database this process
// may not write is listed by tests/audit/audit_program_test.cpp, as another user.)
TEST(AuditTrailTest, ListingChangesNothingNotEvenBesideTheFile) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  {
    AuditTrail trail(file);
    trail.record(trail_change("tag", "A", "B"));
  }
  // Once the trail is closed, only the database itself remains. This is the state that listing
  // must not alter, so it is checked before the first read.
  ASSERT_EQ(files_in(folder.path()), (std::vector<std::string>{"audit.db"}));
  const std::string held = bytes_of(file);
  EXPECT_EQ(qirhost::audit::read_entries(file).size(), 1u);
  EXPECT_TRUE(qirhost::audit::read_calibrations(file).empty());
  EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"audit.db"}));
  EXPECT_EQ(bytes_of(file), held);

  // A database with nothing recorded yet (no tables) lists nothing.
  std::ofstream(folder.path() / "empty.db").close();
  EXPECT_TRUE(qirhost::audit::read_entries(folder.path() / "empty.db").empty());
}

TEST(AuditTrailTest, ADamagedDatabaseIsRefusedForWritingWithTheReasonAndLeftAsItIs) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  make_damaged_trail(file);
  // Taken after the damage and before the attempt to open, so the comparison at the end shows that
  // the refusal wrote nothing. The damage starts at half the file's size, which leaves the
  // beginning of the file intact.
  const std::string damaged = bytes_of(file);
  try {
    AuditTrail trail(file);
    FAIL() << "a damaged database was opened for writing";
  } catch (const AuditError& error) {
    // The match ends at the opening bracket, so the wording of the detail inside it is left free.
    EXPECT_THAT(error.what(), HasSubstr("cannot open the audit trail " + file.string() + ": it is damaged ("));
    EXPECT_THAT(error.what(), HasSubstr("nothing is added to it"));
  }
  EXPECT_EQ(bytes_of(file), damaged);
}

// An empty bound stands for a text that must be refused.
struct SinceCase {
  std::string text;
  std::optional<std::string> bound;
};

class SinceBoundTest : public ::testing::TestWithParam<SinceCase> {};

TEST_P(SinceBoundTest, TakesDatesAndUtcTimesOnly) {
  EXPECT_EQ(qirhost::audit::since_bound(GetParam().text), GetParam().bound);
}

// A date alone starts at midnight, missing seconds become 00, and the closing Z is dropped from
// the bound. 29 February passes in 2024, a leap year, but not in 2026; hour 24 and an offset such
// as +01:00 are refused rather than converted.
INSTANTIATE_TEST_SUITE_P(Texts, SinceBoundTest,
                         ::testing::Values(SinceCase{"2026-12-13", "2026-12-13T00:00:00"},
                                           SinceCase{"2026-12-13T21:40:05Z", "2026-12-13T21:40:05"},
                                           SinceCase{"2026-12-13T21:40", "2026-12-13T21:40:00"},
                                           SinceCase{"2024-02-29", "2024-02-29T00:00:00"},
                                           SinceCase{"2026-02-29", std::nullopt}, SinceCase{"2026-13-01", std::nullopt},
                                           SinceCase{"2026-12-13T24:00:00Z", std::nullopt},
                                           SinceCase{"13.12.2026", std::nullopt}, SinceCase{"yesterday", std::nullopt},
                                           SinceCase{"", std::nullopt},
                                           SinceCase{"2026-12-13T21:40:05+01:00", std::nullopt}));

}  // namespace
}  // namespace qirtest
