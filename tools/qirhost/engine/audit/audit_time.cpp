/*
 * Converts between clock times and the UTC text that the trail stores and compares. Fields have a
 * fixed width, largest unit first, so comparing strings compares times. Both directions meet in
 * since_bound, which parses a text and writes it again in the stored layout.
 */
#include "tools/qirhost/engine/audit/audit_time.h"

#include <ctime>
#include <regex>
#include <fmt/format.h>

namespace qirhost::audit {
namespace {

std::string seconds_text(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

}  // namespace

std::string utc_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto millis = floor<milliseconds>(time).time_since_epoch().count();
  // Rounds down before 1970 too: -1 ms gives (-1 - 999) / 1000 = -1 s, leaving -1 + 1000 = 999 for
  // the fraction. Plain division would give 0 s and a negative fraction.
  const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
  return seconds_text(seconds) + fmt::format(".{:03}Z", static_cast<int>(millis - std::int64_t{seconds} * 1000));
}

std::string utc_now() { return utc_text(std::chrono::system_clock::now()); }

std::optional<std::chrono::sys_seconds> parse_utc(const std::string& text) {
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?Z?)?)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{std::stoi(m[1])}, month{static_cast<unsigned>(std::stoi(m[2]))},
                            day{static_cast<unsigned>(std::stoi(m[3]))}};
  // The pattern only checks digits; this turns away dates such as 2026-02-30.
  if (!date.ok()) return std::nullopt;
  const int hour = m[4].matched ? std::stoi(m[4]) : 0;
  const int minute = m[5].matched ? std::stoi(m[5]) : 0;
  const int second = m[6].matched ? std::stoi(m[6]) : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

// The bound has no fraction, so "2026-12-13T00:00:00" sorts before "2026-12-13T00:00:00.005Z" and
// records within that second are kept.
std::optional<std::string> since_bound(const std::string& text) {
  auto time = parse_utc(text);
  if (!time) return std::nullopt;
  // Seconds as they are: through the system clock's nanoseconds a date after 2262 would overflow.
  return seconds_text(static_cast<std::time_t>(time->time_since_epoch().count()));
}

}  // namespace qirhost::audit
