// The store in a PostgreSQL database that the qirhost processes of several machines share: ids from the
// database's sequences, each write a short transaction, samples inserted in batches.
#pragma once

#include <memory>
#include <string>

#include "tools/qirhost/engine/store/store.h"

namespace qirhost::store {

// Connects to the database at `url` and brings its schema up to date. Throws StoreError.
std::unique_ptr<Store> postgresql_store(const std::string& url);

}  // namespace qirhost::store
