// The times of the audit trail and the historian: UTC, ISO 8601, so that text order is time order.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qirhost::audit {

// As 2026-12-13T21:40:00.123Z.
std::string utc_text(std::chrono::system_clock::time_point time);
// Now, as utc_text writes it.
std::string utc_now();

// YYYY-MM-DD (midnight UTC) or a full UTC time YYYY-MM-DDTHH:MM[:SS][Z]. Nothing for any other text or a
// date no calendar has.
std::optional<std::chrono::sys_seconds> parse_utc(const std::string& text);

// The earliest recorded time `--since` keeps, as parse_utc reads the text, written YYYY-MM-DDTHH:MM:SS.
std::optional<std::string> since_bound(const std::string& text);

}  // namespace qirhost::audit
