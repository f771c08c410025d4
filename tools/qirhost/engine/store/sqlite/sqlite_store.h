// The store in SQLite files on this machine: the audit trail, the plant's events and the configuration
// versions in audit.db (audit::AuditTrail), the samples in history.db (history::Historian).
#pragma once

#include <initializer_list>
#include <memory>

#include "tools/qirhost/engine/store/store_location.h"

namespace qirhost::store {

// `read_only`: as open_store_to_read; else as open_store, with the parts in `now` opened at once.
std::unique_ptr<Store> sqlite_store(const Location& where, bool read_only, std::initializer_list<Part> now);

}  // namespace qirhost::store
