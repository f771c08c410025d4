// Where the plant's events go: an MQTT broker named by a URL, `mqtt://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX]`
// or `mqtts://` for TLS. The password is needed to log in and nowhere else: every text made from a URL
// (errors, notices) shows it masked, `mqtt://user:***@host`.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace qirhost::mqtt {

// The URL is not one of a broker; the text names it, masked, and says what was expected.
class BrokerUrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Where a password comes from when the URL carries none, so that it need not stand on a command line.
inline constexpr const char* kPasswordVariable = "QIRHOST_MQTT_PASSWORD";

inline constexpr const char* kDefaultPrefix = "qirhost";

struct BrokerUrl {
  bool tls = false;  // mqtts://
  std::string user;  // "" when none
  std::optional<std::string> password;
  std::string host;                     // a name or an address; an IPv6 address without its brackets
  int port = 1883;                      // 1883 for mqtt://, 8883 for mqtts:// unless given
  std::string prefix = kDefaultPrefix;  // the topics' first levels, without a '/' at either end

  // The URL as people may see it: the password, when there is one, as ***.
  std::string masked() const;
};

// Throws BrokerUrlError. `fallback_password` is the password when the URL carries none (a URL's own
// password wins, as what is given for one run wins over a setting of the environment).
BrokerUrl parse_broker_url(const std::string& text, const std::optional<std::string>& fallback_password = {});

// The value of QIRHOST_MQTT_PASSWORD, when it is set.
std::optional<std::string> password_from_environment();

// Any text that may hold a URL with a password, masked: what stands between the first ':' after the user
// and the last '@' becomes ***. For texts that failed to parse, so that an error never shows a password.
std::string masked_url(const std::string& text);

}  // namespace qirhost::mqtt
