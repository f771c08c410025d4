/*
 * Builds the signature that records carry, from the effective user's password entry and the
 * system's host name.
 */
#include "tools/qirhost/engine/audit/audit_who.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace qirhost::audit {

Who who_is_here(const std::string& user) {
  Who who;
  who.user = user;
  const uid_t uid = geteuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it sets no limit, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    who.account = found->pw_name;
  else
    who.account = "uid " + std::to_string(uid);  // an account the password database does not name
  // The last byte stays out of gethostname's reach, so a cut-off name still ends.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) who.host = host;
  return who;
}

}  // namespace qirhost::audit
