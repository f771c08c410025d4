// The plant's events and configuration versions in an SQLite database the audit trail's schema made
// (audit.db). Each throws StoreError with SQLite's words.
#pragma once

#include <sqlite3.h>

#include "tools/qirhost/engine/store/store.h"

namespace qirhost::store::sqlite {

std::int64_t append_event(sqlite3* db, const plant::Event& event);
// Nothing in a database that has no events table yet (made by an older qirhost, read without writing).
std::vector<plant::Event> select_events(sqlite3* db, const EventFilter& filter, const audit::Page& page);

// Numbers and keeps the version in one immediate transaction; answers its number.
int keep_configuration(sqlite3* db, const ConfigurationVersion& configuration);
std::vector<ConfigurationVersion> select_configurations(sqlite3* db, std::int64_t device_id,
                                                        std::optional<int> version);

}  // namespace qirhost::store::sqlite
