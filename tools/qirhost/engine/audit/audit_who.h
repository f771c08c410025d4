// Who is making records: the account this process runs under, from the password database, and the host
// name, as the system gives them (not as the environment claims them).
#pragma once

#include <string>

#include "tools/qirhost/engine/audit/audit_entry.h"

namespace qirhost::audit {

// `user`: the name the engineer gave, kept beside the account.
Who who_is_here(const std::string& user);

}  // namespace qirhost::audit
