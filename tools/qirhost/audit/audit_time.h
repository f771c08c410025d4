// The times of the audit trail: UTC, ISO 8601, so that text order is time order.
#pragma once

#include <optional>
#include <string>

namespace qirhost::audit {

// Now, as 2026-12-13T21:40:00.123Z.
std::string utc_now();

// The earliest recorded time `--since` keeps: YYYY-MM-DD (from midnight UTC) or a full UTC time
// YYYY-MM-DDTHH:MM[:SS][Z]. Nothing for any other text or a date no calendar has.
std::optional<std::string> since_bound(const std::string& text);

}  // namespace qirhost::audit
