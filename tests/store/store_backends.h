// The store's two backends side by side, so that each case runs against both and checks that they give
// the same answers: SQLite files in a temporary folder, and a fresh database on the test program's
// PostgreSQL server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/postgres_server.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace qirtest {

enum class Backend { kSqlite, kPostgresql };

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "Sqlite" : "Postgresql";
}

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  StoreTest() {
    if (GetParam() == Backend::kPostgresql) {
      location_.url = postgres().socket_url(postgres().new_database());
    } else {
      location_.audit_file = (folder_.path() / "audit.db").string();
      location_.history_file = (folder_.path() / "history.db").string();
    }
  }

  std::unique_ptr<qirhost::store::Store> open() {
    auto store = qirhost::store::open_store(location_);
    store->sign({"engineer", "workstation-1", "Ann"});
    return store;
  }
  std::unique_ptr<qirhost::store::Store> open_to_read() const { return qirhost::store::open_store_to_read(location_); }

  TempFolder folder_;
  qirhost::store::Location location_;
};

}  // namespace qirtest
