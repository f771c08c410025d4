/*
 * Fills in the time and origin a plant record lacks, and builds the SQL that both backends run for
 * events and configuration versions. The `numbered` flag changes only how parameters are written.
 * Their numbers must stay in step with the bind functions in plant_rows.h, and the column order
 * with its row readers.
 */
#include "tools/qirhost/engine/store/plant_rows.h"

#include "tools/qirhost/engine/audit/audit_time.h"

namespace qirhost::store {

plant::Event kept_event(plant::Event event, const audit::Who& who) {
  if (event.time.empty()) event.time = audit::utc_now();
  if (event.host.empty()) event.host = who.host;
  return event;
}

ConfigurationVersion kept_configuration(ConfigurationVersion configuration, const audit::Who& who) {
  if (configuration.time.empty()) configuration.time = audit::utc_now();
  // An empty account replaces the whole of `who`, so one identity's account is never paired with
  // another's host.
  if (configuration.who.account.empty()) configuration.who = who;
  return configuration;
}

std::string event_selection(bool numbered) {
  // PostgreSQL cannot tell a parameter's type from `$1 IS NULL` alone.
  const auto p = [numbered](int n, const char* type) {
    return numbered ? "$" + std::to_string(n) + "::" + type : "?" + std::to_string(n);
  };
  // A parameter left NULL switches its condition off, so one statement serves every mix of
  // filters. Since is inclusive, until exclusive, and the id bound is strict, so a page does not
  // repeat the record it starts before.
  return "SELECT id, " + std::string(kEventInsertColumns) + " FROM events WHERE (" + p(1, "bigint") +
         " IS NULL OR device_id = " + p(1, "bigint") + ") AND (" + p(2, "text") + " IS NULL OR tag = " + p(2, "text") +
         ") AND (" + p(3, "text") + " IS NULL OR kind = " + p(3, "text") + ") AND (" + p(4, "text") +
         " IS NULL OR time >= " + p(4, "text") + ") AND (" + p(5, "text") + " IS NULL OR time < " + p(5, "text") +
         ") AND (" + p(6, "bigint") + " IS NULL OR id < " + p(6, "bigint") + ") ORDER BY id DESC LIMIT " +
         p(7, "bigint");
}

std::string configuration_selection(bool numbered, bool one_version) {
  std::string sql = "SELECT " + std::string(kConfigurationColumns) + (one_version ? ", data_set" : "") +
                    " FROM configuration_versions WHERE device_id = " + (numbered ? "$1" : "?1");
  if (one_version) sql += std::string(" AND version = ") + (numbered ? "$2" : "?2");
  return sql + " ORDER BY version";
}

std::string configuration_insertion(bool numbered) {
  std::string sql =
      "INSERT INTO configuration_versions (device_id, version, manufacturer_id, device_type, tag, time, "
      "host_name, account, named_user, source, data_set) SELECT ";
  // PostgreSQL takes a parameter of a SELECT's list for text unless told.
  for (int i = 1; i <= 10; ++i) {
    const std::string p =
        numbered ? "$" + std::to_string(i) + (i <= 3 ? "::bigint" : "::text") : "?" + std::to_string(i);
    // MAX without GROUP BY gives a row even for a device with no versions, so the first is
    // numbered 1. The number goes second, right after the device id, as the column list has it.
    sql += i == 1 ? p + ", COALESCE(MAX(version), 0) + 1" : ", " + p;
  }
  return sql + " FROM configuration_versions WHERE device_id = " + (numbered ? "$1::bigint" : "?1") +
         " RETURNING version";
}

}  // namespace qirhost::store
