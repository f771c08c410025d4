// The store as the engineer meets it through the real program: `--store URL` and QIRHOST_STORE on the
// subcommands that keep and read records, the same listings as from the files, several processes writing
// one PostgreSQL record at once, and a password that never shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "tests/support/postgres_server.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

// Sets the QIRHOST_STORE setting for the programs the test runs, and takes it away at the end.
class StoreSetting {
 public:
  explicit StoreSetting(const std::string& url) { ::setenv("QIRHOST_STORE", url.c_str(), 1); }
  ~StoreSetting() { ::unsetenv("QIRHOST_STORE"); }
};

class StoreProgram : public ::testing::Test {
 protected:
  StoreProgram() : url_(postgres().socket_url(postgres().new_database())) {
    ::setenv("HOME", folder_.path().c_str(), 1);  // the SQLite default files, where a test leaves them
  }
  ~StoreProgram() override { ::unsetenv("HOME"); }

  // `qirhost audit --json` with `where` (--store URL or --audit FILE), without what differs by nature from
  // one record to another (ids, times).
  Json listing(const std::vector<std::string>& where) const {
    std::vector<std::string> args = {"audit", "--json"};
    args.insert(args.end(), where.begin(), where.end());
    const ProgramRun run = qirhost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    Json records = Json::parse(run.out.empty() ? "[]" : run.out);
    for (auto& record : records)
      for (const char* varying : {"id", "time", "ended", "run"}) record.erase(varying);
    return records;
  }

  TempFolder folder_;
  std::string url_;
};

TEST_F(StoreProgram, AWriteKeptInPostgresqlIsListedAsFromTheFile) {
  const std::vector<std::string> write = {"write", "flow_damping_value=2.5", "--user", "Ann", "--reason", "WO-7"};
  auto with = [&](std::vector<std::string> where) {
    std::vector<std::string> args = write;
    args.insert(args.end(), where.begin(), where.end());
    return qirhost(args);
  };
  const ProgramRun kept = with({"--store", url_});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const std::string file = (folder_.path() / "audit.db").string();
  ASSERT_EQ(with({"--audit", file}).status, 0);

  const Json from_postgresql = listing({"--store", url_});
  ASSERT_EQ(from_postgresql.size(), 1u);
  EXPECT_EQ(from_postgresql[0]["variable"], "flow_damping_value");
  EXPECT_EQ(from_postgresql, listing({"--audit", file}));
  const ProgramRun lines = qirhost({"audit", "--store", url_});
  EXPECT_THAT(lines.out, HasSubstr("as Ann"));
  EXPECT_THAT(lines.out, HasSubstr("reason: WO-7"));
}

TEST_F(StoreProgram, TheSettingChoosesTheStoreUnlessTheCommandLineNamesOne) {
  {
    StoreSetting setting(url_);
    ASSERT_EQ(qirhost({"write", "tag=FT-1"}).status, 0);
    // A file named on the command line is the file, whatever the setting.
    ASSERT_EQ(qirhost({"write", "tag=FT-2", "--audit", (folder_.path() / "own.db").string()}).status, 0);
  }
  {
    StoreSetting unreachable("postgresql://qirhost:pw@127.0.0.1:1/none");
    const ProgramRun wins = qirhost({"write", "tag=FT-3", "--store", url_});
    EXPECT_EQ(wins.status, 0) << wins.err;
  }
  const Json records = listing({"--store", url_});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["after"], "FT-1");
  EXPECT_EQ(records[1]["after"], "FT-3");
  EXPECT_EQ(listing({"--audit", (folder_.path() / "own.db").string()}).size(), 1u);
}

TEST_F(StoreProgram, APasswordInTheUrlIsNeverPrinted) {
  const std::string url =
      "postgresql://qirhost:Wr0ng-Secret@127.0.0.1:" + std::to_string(postgres().port()) + "/postgres";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"audit", "--store", url},
                                               std::vector<std::string>{"write", "tag=FT-9", "--store", url}}) {
    const ProgramRun run = qirhost(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_THAT(run.err, HasSubstr("qirhost:***@127.0.0.1")) << args[0];
    EXPECT_THAT(run.err + run.out, Not(HasSubstr("Wr0ng-Secret"))) << args[0];
  }
  const ProgramRun no_url = qirhost({"audit", "--store", "mysql://ann:Wr0ng-Secret@db/x"});
  EXPECT_EQ(no_url.status, 2);
  EXPECT_THAT(no_url.err, HasSubstr("PostgreSQL"));
  EXPECT_THAT(no_url.err, Not(HasSubstr("Wr0ng-Secret")));
  EXPECT_EQ(qirhost({"write", "tag=FT-9", "--store", url_, "--audit", "x.db"}).status, 2);  // one or the other
}

TEST_F(StoreProgram, TwoProcessesWritingAtOnceKeepEveryRecord) {
  std::vector<int> statuses(2, -1);
  std::vector<std::thread> writers;
  for (int i = 0; i < 2; ++i)
    writers.emplace_back([&, i] {
      statuses[i] = qirhost({"write", "tag=FT-" + std::to_string(i), "flow_damping_value=" + std::to_string(i + 1),
                             "--store", url_})
                        .status;
    });
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
  const ProgramRun run = qirhost({"audit", "--json", "--store", url_});
  const Json records = Json::parse(run.out);
  ASSERT_EQ(records.size(), 4u);
  std::set<std::int64_t> ids;
  for (const auto& record : records) ids.insert(record["id"].get<std::int64_t>());
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(StoreProgram, ATrendKeepsItsSamplesInPostgresqlForHistoryToRead) {
  const ProgramRun trend = qirhost({"trend", "--duration", "2", "--interval", "1", "--store", url_, "--csv",
                                    (folder_.path() / "trend.csv").string()});
  ASSERT_EQ(trend.status, 0) << trend.err;
  const ProgramRun listed = qirhost({"history", "--store", url_});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("The history " + url_ + " holds:"));
  EXPECT_THAT(listed.out, HasSubstr("flow_value"));
  const ProgramRun csv = qirhost({"history", "flow_value", "--store", url_});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_GE(std::count(csv.out.begin(), csv.out.end(), '\n'), 3);  // a header and a row a second
}

}  // namespace
}  // namespace qirtest
