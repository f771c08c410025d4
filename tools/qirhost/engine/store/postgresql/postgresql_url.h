// The URL of a PostgreSQL store as the engineer gives it (libpq's URI forms: postgresql://USER[:PASSWORD]@
// HOST[:PORT]/DB, ?host=/socket/folder, ?password=...), and the same with its password masked, which is
// how every message names it: a password is never printed, logged or kept by the store.
#pragma once

#include <optional>
#include <string>

namespace qirhost::store {

// Whether `text` is a PostgreSQL URL at all (postgresql:// or postgres://).
bool is_postgresql_url(const std::string& text);

// `url` with the password of its user part and of a password= parameter replaced by ***.
std::string masked_url(const std::string& url);

// `text` (libpq's words about `url`) with every copy of the URL's password masked.
std::string without_password(std::string text, const std::string& url);

}  // namespace qirhost::store
