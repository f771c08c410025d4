/*
 * Builds topic strings under a prefix, percent-encoding the device tag so that it stays one level;
 * the prefix goes in unchanged.
 */
#include "tools/qirhost/engine/mqtt/topics.h"

#include <cctype>

namespace qirhost::mqtt {

std::string topic_level(const std::string& tag) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string level;
  for (char c : tag) {
    // Plain char may be signed, and a negative value is undefined for isalnum and would index
    // before kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      level += c;
    } else {
      // '/' is 0x2F and becomes %2F.
      level += '%';
      level += kHex[byte >> 4];
      level += kHex[byte & 0x0f];
    }
  }
  return level;
}

std::string device_events_topic(const std::string& prefix, const std::string& tag) {
  return prefix + "/devices/" + topic_level(tag) + "/events";
}

std::string device_status_topic(const std::string& prefix, const std::string& tag) {
  return prefix + "/devices/" + topic_level(tag) + "/status";
}

std::string plant_events_topic(const std::string& prefix) { return prefix + "/plant/events"; }

}  // namespace qirhost::mqtt
