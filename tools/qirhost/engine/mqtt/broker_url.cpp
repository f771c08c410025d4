/*
 * Parses an MQTT broker URL into its parts and writes such URLs with the password masked.
 * parse_broker_url cuts the text from the outside in: the scheme, the user's part up to the last
 * '@', the prefix after the first '/', then host and port. A part that does not fit ends in
 * refuse, which throws with the masked URL, the reason and the expected form.
 */
#include "tools/qirhost/engine/mqtt/broker_url.h"

#include <mosquitto.h>

#include <cctype>
#include <cstdlib>

namespace qirhost::mqtt {
namespace {

constexpr const char* kExpected = "expected mqtt://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX] or mqtts://...";

[[noreturn]] void refuse(const std::string& text, const std::string& why) {
  throw BrokerUrlError("Not an MQTT broker URL: " + masked_url(text) + ": " + why + " (" + kExpected + ")");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A user name or password may hold ':' (and '@', '/') written as %3A (%40, %2F).
std::string percent_decoded(const std::string& part, const std::string& url, const char* what) {
  std::string decoded;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      decoded += part[i];
      continue;
    }
    // Both digits must lie inside the part: "%3" at its end is refused, before the missing digit
    // is read.
    if (i + 2 >= part.size() || hex_digit(part[i + 1]) < 0 || hex_digit(part[i + 2]) < 0) {
      refuse(url, std::string("a '%' in the ") + what + " must be followed by two hexadecimal digits");
    }
    // For %3A this is 3 * 16 + 10 = 58, the ':'. The result is not decoded again, so %253A gives
    // the text %3A.
    decoded += static_cast<char>(hex_digit(part[i + 1]) * 16 + hex_digit(part[i + 2]));
    i += 2;
  }
  return decoded;
}

bool host_name_character(char c) {
  // The cast is needed because isalnum is undefined for a negative char, which a byte beyond ASCII
  // may be.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

int parsed_port(const std::string& digits, const std::string& url) {
  const char* why = "the port must be a number from 1 to 65535";
  // At most five digits reach atoi, so the number cannot overflow; 99999 gets through here and
  // fails the range check.
  if (digits.empty() || digits.size() > 5) refuse(url, why);
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) refuse(url, why);
  }
  const int port = std::atoi(digits.c_str());
  if (port < 1 || port > 65535) refuse(url, why);
  return port;
}

// The topics' first levels: no wildcards, no empty level, not among the broker's own ($SYS...).
std::string parsed_prefix(std::string path, const std::string& url) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Trailing slashes are gone by now, so a URL that ends after the host and one that ends in "/"
  // both get the default.
  if (path.empty()) return kDefaultPrefix;
  if (path.find_first_of("+#") != std::string::npos) {
    refuse(url, "the prefix cannot hold '+' or '#', which stand for any level in a subscription");
  }
  // The slash after the host is not part of `path`, so a slash in front means that two were
  // written there.
  if (path.find("//") != std::string::npos || path.front() == '/') refuse(url, "the prefix has an empty level");
  if (path.front() == '$') refuse(url, "the prefix cannot start with '$', which the broker keeps for itself");
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) refuse(url, "the prefix holds a control character");
  }
  if (mosquitto_validate_utf8(path.c_str(), static_cast<int>(path.size())) != MOSQ_ERR_SUCCESS) {
    refuse(url, "the prefix is no UTF-8 text");
  }
  return path;
}

}  // namespace

std::string masked_url(const std::string& text) {
  const auto scheme_end = text.find("://");
  const std::size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  const auto at = text.rfind('@');
  if (at == std::string::npos || at < start) return text;
  const auto colon = text.find(':', start);
  if (colon == std::string::npos || colon > at) return text;
  return text.substr(0, colon + 1) + "***" + text.substr(at);
}

std::string BrokerUrl::masked() const {
  std::string text = tls ? "mqtts://" : "mqtt://";
  if (!user.empty()) text += user + (password ? ":***" : "") + "@";
  // A host with a ':' is an IPv6 address and gets its brackets back, or the port could not be told
  // from it.
  text += host.find(':') == std::string::npos ? host : "[" + host + "]";
  return text + ":" + std::to_string(port) + "/" + prefix;
}

BrokerUrl parse_broker_url(const std::string& text, const std::optional<std::string>& fallback_password) {
  BrokerUrl url;
  std::string rest;
  if (text.rfind("mqtt://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("mqtts://", 0) == 0) {
    url.tls = true;
    // Only the default for TLS; a port written in the URL replaces it further down.
    url.port = 8883;
    rest = text.substr(8);
  } else {
    refuse(text, "it must start with mqtt:// or mqtts://");
  }

  // The last '@' ends the user's part, so that a password may hold an '@' of its own.
  if (const auto at = rest.rfind('@'); at != std::string::npos) {
    const std::string user_part = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = user_part.find(':');
    // Split first, decoded after: a ':' written as %3A stays in the user name, and the first plain
    // ':' begins the password.
    url.user = percent_decoded(user_part.substr(0, colon), text, "user name");
    if (colon != std::string::npos) url.password = percent_decoded(user_part.substr(colon + 1), text, "password");
    if (url.user.empty()) refuse(text, "a password or an '@' needs a user name before it");
  }

  // Looked for after the user's part is cut off, so a '/' in the password does not begin the
  // prefix.
  const auto slash = rest.find('/');
  std::string host_port = rest.substr(0, slash);
  url.prefix = parsed_prefix(slash == std::string::npos ? "" : rest.substr(slash + 1), text);

  std::string port;
  bool has_port = false;
  if (!host_port.empty() && host_port.front() == '[') {
    const auto close = host_port.find(']');
    if (close == std::string::npos) refuse(text, "an IPv6 address in '[' needs its ']'");
    // For [::1]:1884 `close` is 4, so the host is the 3 characters ::1 and ":1884" is left for the
    // port.
    url.host = host_port.substr(1, close - 1);
    if (url.host.empty() || url.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
      refuse(text, "'" + url.host + "' is no IPv6 address");
    }
    const std::string after = host_port.substr(close + 1);
    if (!after.empty() && after.front() != ':') refuse(text, "a ':' and the port may follow the ']', nothing else");
    has_port = !after.empty();
    if (has_port) port = after.substr(1);
  } else {
    // An IPv6 address without brackets ends in a refusal: ::1 leaves an empty host, and fe80::1
    // leaves ":1" as the port.
    const auto colon = host_port.find(':');
    url.host = host_port.substr(0, colon);
    has_port = colon != std::string::npos;
    if (has_port) port = host_port.substr(colon + 1);
    for (char c : url.host) {
      if (!host_name_character(c)) refuse(text, "the host holds a character no host name or address has");
    }
  }
  if (url.host.empty()) refuse(text, "the host is missing");
  // has_port tells "host:" from "host": a colon with nothing after it is refused as a bad port
  // instead of taking the default.
  if (has_port) url.port = parsed_port(port, text);

  // A password in the URL wins, even an empty one as in u:@h. Without a user name the fallback is
  // not used.
  if (!url.password && fallback_password && !url.user.empty()) url.password = fallback_password;
  return url;
}

std::optional<std::string> password_from_environment() {
  const char* value = std::getenv(kPasswordVariable);
  // Unset gives nothing, while a variable set to an empty text gives an empty password.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace qirhost::mqtt
