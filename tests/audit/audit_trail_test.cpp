// The audit trail's database as qirhost keeps it: records from several processes at once, the lock codes
// never kept, a database that cannot be opened, and the times `--since` takes.
#include "tools/qirhost/engine/audit/audit_trail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/audit/audit_time.h"

namespace qirtest {
namespace {

using qirhost::audit::AuditError;
using qirhost::audit::AuditTrail;
using qirhost::audit::Entry;
using ::testing::HasSubstr;

// The time is left unset here; a test that needs a given moment sets it on the returned entry. The
// device id 123456 is the one the filter test selects by.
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
    // The parent opens no trail of its own before forking, so neither child starts with an
    // inherited database connection.
    const pid_t pid = fork();
    if (pid == 0) {
      // Each process opens the database itself, as two qirhost runs do, and both start at once.
      try {
        AuditTrail trail(file);
        for (int i = 0; i < kRecords; ++i) {
          // Record i holds the pair i and i + 1, for example 7 and 8 under writer_0, so a row
          // shows by itself whether its halves belong together.
          trail.record(trail_change("writer_" + std::to_string(writer), std::to_string(i), std::to_string(i + 1)));
        }
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d: %s\n", writer, error.what());
        _exit(1);
      }
      // The trail went out of scope with the try block, so its destructor has run by now. _exit
      // then ends the child without returning into the test runner, which would otherwise go on
      // with the remaining tests in this process too.
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after WIFEXITED, so a child killed by a signal fails here
    // too. A failed writer ends the test before its missing rows are counted.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const auto entries = qirhost::audit::read_entries(file);
  ASSERT_EQ(entries.size(), 2u * kRecords);
  std::map<std::string, std::set<int>> seen;
  std::set<std::int64_t> ids;
  for (const auto& e : entries) {
    ids.insert(e.id);
    EXPECT_EQ(std::stoi(e.after), std::stoi(e.before) + 1);
    EXPECT_EQ(e.device.device_id, 123456);
    EXPECT_EQ(e.device.tag, "FT-100");
    EXPECT_EQ(e.outcome, "confirmed");
    // Should one record be lost and another stored twice, the total would still be 400, but a
    // writer's set would hold fewer than 200 values.
    seen[e.variable].insert(std::stoi(e.before));
  }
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
    // Equal values before and after still have to be listed as (changed).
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
  std::ifstream wal(file.string() + "-wal", std::ios::binary);
  const std::string wal_bytes((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
  for (const char* secret : {"1234", "4321"}) {
    // The search is for plain text, so the device id 123456 would match 1234 as well if it were
    // stored as digits.
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(wal_bytes.find(secret), std::string::npos);
  }
}

TEST(AuditTrailTest, ADatabaseThatCannotBeOpenedIsAClearError) {
  TempFolder folder;
  std::ofstream(folder.path() / "plain-file") << "not a folder";
  EXPECT_THROW(AuditTrail(folder.path() / "plain-file" / "audit.db"), AuditError);

  std::ofstream(folder.path() / "not-a-database.db") << "this is text, not a database, and long enough to be read";
  try {
    AuditTrail trail(folder.path() / "not-a-database.db");
    FAIL() << "opened a file that is no database";
  } catch (const AuditError& error) {
    EXPECT_THAT(error.what(), HasSubstr("not-a-database.db"));
  }

  if (geteuid() != 0) {  // root writes anywhere
    const auto locked = folder.path() / "locked";
    std::filesystem::create_directories(locked);
    chmod(locked.c_str(), 0500);
    EXPECT_THROW(AuditTrail(locked / "audit.db"), AuditError);
    // EXPECT_THROW does not leave the test when it fails, so the write permission is restored
    // either way.
    chmod(locked.c_str(), 0700);
  }
}

TEST(AuditTrailTest, AFilterKeepsOneDeviceAndLaterRecords) {
  TempFolder folder;
  const auto file = folder.path() / "audit.db";
  {
    AuditTrail trail(file);
    Entry old = trail_change("flow_damping_value", "1", "2");
    // The bound used below falls between this time and that of the untimed tag record, which has
    // to come out later than 2026-01-02.
    old.time = "2026-01-01T10:00:00.000Z";
    trail.record(old);
    Entry other = trail_change("flow_damping_value", "2", "3");
    other.device.device_id = 7;
    trail.record(other);
    trail.record(trail_change("tag", "A", "B"));
  }
  EXPECT_EQ(qirhost::audit::read_entries(file, {123456, std::nullopt}).size(), 2u);
  const auto since = qirhost::audit::since_bound("2026-01-02");
  ASSERT_TRUE(since);
  // Of the three records, the device id drops the one with id 7 and the bound drops the one of
  // January 1, which leaves tag.
  const auto later = qirhost::audit::read_entries(file, {123456, since});
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].variable, "tag");
  EXPECT_TRUE(qirhost::audit::read_entries(folder.path() / "none.db").empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.db"));  // listing makes no database
}

struct SinceCase {
  std::string text;
  std::optional<std::string> bound;
};

class SinceBoundTest : public ::testing::TestWithParam<SinceCase> {};

TEST_P(SinceBoundTest, TakesDatesAndUtcTimesOnly) {
  EXPECT_EQ(qirhost::audit::since_bound(GetParam().text), GetParam().bound);
}

// Missing parts of the time are filled with zeros and the bound carries no Z: 2026-12-13T21:40
// becomes 2026-12-13T21:40:00. February 29 passes in 2024 but not in 2026, hour 24 is refused, and
// an offset such as +01:00 is refused instead of converted.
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
