#include "tools/qirhost/engine/store/postgresql/postgresql_schema.h"

#include <fmt/format.h>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/store/migrations/migrations.h"

namespace qirhost::store::postgresql {
namespace {

// The advisory lock of the schema's steps: any number, the same in every qirhost.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7130462188)";

}  // namespace

int schema_version(Connection& connection) {
  // Read without creating anything, so that an account that may only read the records can.
  if (connection.run("SELECT to_regclass('schema_version') IS NULL").row(0).text(0) == "t") return 0;
  return connection.run("SELECT COALESCE(MAX(version), 0) FROM schema_version").row(0).number<int>(0).value_or(0);
}

void bring_schema_up_to_date(Connection& connection) {
  const auto steps = migrations("postgresql");
  const int known = steps.empty() ? 0 : steps.back().version;
  auto check = [&](int taken) {
    if (taken > known)
      throw StoreError(fmt::format(
          "its schema is version {}, newer than this qirhost knows ({}): use a newer qirhost with it", taken, known));
  };
  const int taken = schema_version(connection);
  check(taken);
  if (taken == known) return;
  connection.in_transaction([&] {
    connection.run(kSchemaLock);
    connection.run(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
        "applied TEXT NOT NULL)");
    // Another process may have taken them while this one waited for the lock.
    const int now = schema_version(connection);
    check(now);
    for (const auto& step : steps) {
      if (step.version <= now) continue;
      try {
        connection.run(step.sql);
      } catch (const StoreError& error) {
        throw StoreError(std::string(step.name) + ": " + error.what());
      }
      Params count;
      count.bind(1, std::optional<int>(step.version));
      count.bind(2, std::string(step.name));
      count.bind(3, audit::utc_now());
      connection.run("INSERT INTO schema_version (version, name, applied) VALUES ($1, $2, $3)", count);
    }
  });
}

}  // namespace qirhost::store::postgresql
