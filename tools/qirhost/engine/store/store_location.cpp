#include "tools/qirhost/engine/store/store_location.h"

#include <cstdlib>

#include "tools/qirhost/engine/store/postgresql/postgresql_store.h"
#include "tools/qirhost/engine/store/postgresql/postgresql_url.h"
#include "tools/qirhost/engine/store/sqlite/sqlite_store.h"

namespace qirhost::store {

Location choose_location(const std::string& store_url, const std::string& audit_file, const std::string& history_file) {
  Location where{store_url, audit_file, history_file};
  if (!store_url.empty() || !audit_file.empty() || !history_file.empty()) return where;
  if (const char* setting = std::getenv(kStoreSetting); setting && *setting) where.url = setting;
  return where;
}

std::optional<std::string> url_refusal(const std::string& url) {
  if (is_postgresql_url(url)) return std::nullopt;
  return "the store is a PostgreSQL database, postgresql://USER[:PASSWORD]@HOST[:PORT]/DB, not " + masked_url(url);
}

std::unique_ptr<Store> open_store(const Location& where, std::initializer_list<Part> now) {
  if (!where.url.empty()) return postgresql_store(where.url);
  return sqlite_store(where, false, now);
}

std::unique_ptr<Store> open_store_to_read(const Location& where) {
  if (!where.url.empty()) return postgresql_store(where.url);
  return sqlite_store(where, true, {});
}

}  // namespace qirhost::store
