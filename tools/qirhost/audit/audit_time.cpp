/*
 * Produces UTC timestamps and turns a user's date into a lower bound that can be compared with
 * them as plain text. The fixed-width fields, from year down to second, make text order follow
 * time.
 */
#include "tools/qirhost/audit/audit_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

namespace qirhost::audit {

std::string utc_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // strftime returns the length without the terminator, so the milliseconds are written over it.
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
  return text;
}

std::optional<std::string> since_bound(const std::string& text) {
  static const std::regex form(R"((\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?Z?)?)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{std::stoi(m[1])}, month{static_cast<unsigned>(std::stoi(m[2]))},
                            day{static_cast<unsigned>(std::stoi(m[3]))}};
  if (!date.ok()) return std::nullopt;
  const int hour = m[4].matched ? std::stoi(m[4]) : 0;
  const int minute = m[5].matched ? std::stoi(m[5]) : 0;
  const int second = m[6].matched ? std::stoi(m[6]) : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  char bound[32];
  // The bound stops at the seconds, without fraction or Z. "2026-12-13T21:40:00" is a prefix of
  // "2026-12-13T21:40:00.123Z" and so sorts before it, which keeps the records of that whole
  // second.
  std::snprintf(bound, sizeof bound, "%s-%s-%sT%02d:%02d:%02d", m[1].str().c_str(), m[2].str().c_str(),
                m[3].str().c_str(), hour, minute, second);
  return std::string(bound);
}

}  // namespace qirhost::audit
