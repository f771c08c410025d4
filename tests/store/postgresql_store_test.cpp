// What only the PostgreSQL backend meets: URLs and their passwords, libpq's own ways to a password, a
// server restarted under a connection, and several processes' connections opening and numbering at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/postgres_server.h"
#include "tools/qirhost/engine/store/migrations/migrations.h"
#include "tools/qirhost/engine/store/postgresql/postgresql_url.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace qirtest {
namespace {

using qirhost::store::masked_url;
using qirhost::store::open_store;
using qirhost::store::StoreError;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(PostgresqlUrl, ItsPasswordIsMaskedWhereverTheUrlCarriesOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://ann:pw@db.plant:5433/records", "postgresql://ann:***@db.plant:5433/records"},
      {"postgres://ann:p%40ss@db/records", "postgres://ann:***@db/records"},
      {"postgresql://ann@db/records", "postgresql://ann@db/records"},
      {"postgresql://db.plant:5433/records", "postgresql://db.plant:5433/records"},
      {"postgresql:///records?host=/run/postgresql&password=pw",
       "postgresql:///records?host=/run/postgresql&password=***"},
      {"postgresql://ann:one@db/records?sslmode=require&password=two&port=1",
       "postgresql://ann:***@db/records?sslmode=require&password=***&port=1"},
  };
  for (const auto& [url, masked] : cases) EXPECT_EQ(masked_url(url), masked) << url;
  EXPECT_EQ(qirhost::store::without_password("for p@ss and p%40ss", "postgresql://ann:p%40ss@db/x"), "for *** and ***");
}

TEST(PostgresqlUrl, AStoreThatIsNoPostgresqlUrlIsRefusedWithoutItsPassword) {
  EXPECT_FALSE(qirhost::store::url_refusal("postgresql://ann@db/records"));
  EXPECT_FALSE(qirhost::store::url_refusal("postgres://ann@db/records"));
  const auto refusal = qirhost::store::url_refusal("mysql://ann:secret@db/records");
  ASSERT_TRUE(refusal);
  EXPECT_THAT(*refusal, HasSubstr("mysql://ann:***@db/records"));
  EXPECT_THAT(*refusal, Not(HasSubstr("secret")));
}

std::string opening_error(const std::string& url) {
  try {
    open_store({url, "", ""});
  } catch (const StoreError& error) {
    return error.what();
  }
  return "(opened)";
}

TEST(PostgresqlStore, AWrongPasswordIsToldWithoutThePasswordAndLibpqsOwnWaysGiveTheRightOne) {
  PostgresServer& server = postgres();
  const std::string database = server.new_database();
  const std::string url =
      "postgresql://qirhost:Wr0ng-Secret@127.0.0.1:" + std::to_string(server.port()) + "/" + database;
  const std::string error = opening_error(url);
  EXPECT_THAT(error, HasSubstr("cannot open the store postgresql://qirhost:***@127.0.0.1:"));
  EXPECT_THAT(error, HasSubstr("password authentication failed"));
  EXPECT_THAT(error, Not(HasSubstr("Wr0ng-Secret")));
  // The right one, in the URL or where libpq looks for one itself.
  EXPECT_NO_THROW(open_store({server.tcp_url(database, true), "", ""}));
  EXPECT_THAT(opening_error(server.tcp_url(database, false)), HasSubstr("password"));
  ::setenv("PGPASSWORD", server.password().c_str(), 1);
  EXPECT_NO_THROW(open_store({server.tcp_url(database, false), "", ""}));
  ::unsetenv("PGPASSWORD");
  const auto pgpass = server.folder() / "pgpass";
  std::ofstream(pgpass) << "127.0.0.1:" << server.port() << ":" << database << ":qirhost:" << server.password() << "\n";
  std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ::setenv("PGPASSFILE", pgpass.c_str(), 1);
  EXPECT_NO_THROW(open_store({server.tcp_url(database, false), "", ""}));
  ::unsetenv("PGPASSFILE");
}

TEST(PostgresqlStore, RecordsGoOnAfterTheServerRestarts) {
  PostgresServer& server = postgres();
  auto store = open_store({server.socket_url(server.new_database()), "", ""});
  store->record({.source = "write", .variable = "tag"});
  server.stop();
  EXPECT_THROW(store->record({.source = "write", .variable = "lost"}), qirhost::audit::AuditError);
  server.start();
  store->record({.source = "write", .variable = "descriptor"});
  const auto entries = store->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].variable, "descriptor");
}

// Each thread a process of its own as far as the server knows: one connection each.
template <typename Work>
void at_once(int count, Work work) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(work, i);
  for (auto& thread : threads) thread.join();
}

TEST(PostgresqlStore, ProcessesOpeningANewDatabaseAtOnceTakeEachStepOnce) {
  PostgresServer& server = postgres();
  const std::string url = server.socket_url(server.new_database());
  std::atomic<int> opened = 0;
  at_once(6, [&](int) {
    try {
      open_store({url, "", ""});
      ++opened;
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  });
  EXPECT_EQ(opened, 6);
  PGconn* connection = PQconnectdb(url.c_str());
  PGresult* result = PQexec(connection, "SELECT COUNT(*), MAX(version) FROM schema_version");
  EXPECT_EQ(std::stoi(PQgetvalue(result, 0, 0)), static_cast<int>(qirhost::store::migrations("postgresql").size()));
  PQclear(result);
  PQfinish(connection);
}

TEST(PostgresqlStore, ConfigurationVersionsKeptAtOnceAreNumberedOneAfterAnother) {
  PostgresServer& server = postgres();
  const std::string url = server.socket_url(server.new_database());
  open_store({url, "", ""});
  std::mutex lock;
  std::multiset<int> versions;
  std::set<std::int64_t> ids;
  at_once(4, [&](int) {
    auto store = open_store({url, "", ""});
    for (int i = 0; i < 5; ++i) {
      qirhost::store::ConfigurationVersion configuration;
      configuration.device = {0x3e, 0xe5, 77, "FT-77"};
      configuration.source = "monitor";
      configuration.data_set = "{}";
      const int version = store->keep_configuration(configuration).version;
      const auto id = store->record({.source = "write", .variable = "tag"});
      std::lock_guard hold(lock);
      versions.insert(version);
      ids.insert(id);
    }
  });
  std::multiset<int> expected;
  for (int v = 1; v <= 20; ++v) expected.insert(v);
  EXPECT_EQ(versions, expected);
  EXPECT_EQ(ids.size(), 20u);  // the database's sequence gives each record its own id
}

}  // namespace
}  // namespace qirtest
