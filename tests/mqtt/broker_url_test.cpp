// The broker's URL as the monitor takes it: what each part becomes, and for a malformed URL an error that
// names it (its password masked) and says what was expected.
#include "tools/qirhost/engine/mqtt/broker_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

using qirhost::mqtt::BrokerUrl;
using qirhost::mqtt::BrokerUrlError;
using qirhost::mqtt::parse_broker_url;
using testing::HasSubstr;
using testing::Not;

struct GoodUrl {
  const char* text;
  bool tls;
  const char* user;
  const char* password;  // nullptr: none
  const char* host;
  int port;
  const char* prefix;
  const char* masked;
};

class GoodUrls : public testing::TestWithParam<GoodUrl> {};

TEST_P(GoodUrls, PartsAndMaskedText) {
  const GoodUrl& expected = GetParam();
  const BrokerUrl url = parse_broker_url(expected.text);
  EXPECT_EQ(url.tls, expected.tls);
  EXPECT_EQ(url.user, expected.user);
  if (expected.password == nullptr) {
    EXPECT_FALSE(url.password);
  } else {
    EXPECT_EQ(url.password, expected.password);
  }
  EXPECT_EQ(url.host, expected.host);
  EXPECT_EQ(url.port, expected.port);
  EXPECT_EQ(url.prefix, expected.prefix);
  EXPECT_EQ(url.masked(), expected.masked);
}

INSTANTIATE_TEST_SUITE_P(
    BrokerUrl, GoodUrls,
    testing::Values(GoodUrl{"mqtt://broker", false, "", nullptr, "broker", 1883, "qirhost",
                            "mqtt://broker:1883/qirhost"},
                    GoodUrl{"mqtts://broker.plant.example", true, "", nullptr, "broker.plant.example", 8883, "qirhost",
                            "mqtts://broker.plant.example:8883/qirhost"},
                    GoodUrl{"mqtt://monitor@10.0.0.5:1884/", false, "monitor", nullptr, "10.0.0.5", 1884, "qirhost",
                            "mqtt://monitor@10.0.0.5:1884/qirhost"},
                    GoodUrl{"mqtt://monitor:s3cret@broker/plant/north", false, "monitor", "s3cret", "broker", 1883,
                            "plant/north", "mqtt://monitor:***@broker:1883/plant/north"},
                    // A password with ':', '@' and '/' of its own; escaped or, for '@', as it is.
                    GoodUrl{"mqtts://monitor:a%3Ab%2Fc@d@[::1]:8884/site", true, "monitor", "a:b/c@d", "::1", 8884,
                            "site", "mqtts://monitor:***@[::1]:8884/site"},
                    GoodUrl{"mqtt://monitor:@broker", false, "monitor", "", "broker", 1883, "qirhost",
                            "mqtt://monitor:***@broker:1883/qirhost"}));

struct BadUrl {
  const char* text;
  const char* why;
};

class BadUrls : public testing::TestWithParam<BadUrl> {};

TEST_P(BadUrls, ErrorNamesTheMaskedUrlAndWhatWasExpected) {
  try {
    parse_broker_url(GetParam().text);
    FAIL() << "accepted " << GetParam().text;
  } catch (const BrokerUrlError& error) {
    const std::string text = error.what();
    EXPECT_THAT(text, HasSubstr("Not an MQTT broker URL: "));
    EXPECT_THAT(text, HasSubstr(GetParam().why));
    EXPECT_THAT(text, HasSubstr("expected mqtt://[USER[:PASSWORD]@]HOST[:PORT][/PREFIX]"));
    EXPECT_THAT(text, Not(HasSubstr("hunter2")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    BrokerUrl, BadUrls,
    testing::Values(BadUrl{"http://monitor:hunter2@broker", "it must start with mqtt:// or mqtts://"},
                    BadUrl{"broker:1883", "it must start with mqtt:// or mqtts://"},
                    BadUrl{"mqtt://monitor:hunter2@", "the host is missing"},
                    BadUrl{"mqtt://monitor:hunter2@broker:0", "the port must be a number from 1 to 65535"},
                    BadUrl{"mqtt://monitor:hunter2@broker:65536", "the port must be a number from 1 to 65535"},
                    BadUrl{"mqtt://monitor:hunter2@broker:18x3", "the port must be a number from 1 to 65535"},
                    BadUrl{"mqtt://monitor:hunter2@broker:", "the port must be a number from 1 to 65535"},
                    BadUrl{"mqtt://:hunter2@broker", "needs a user name"},
                    BadUrl{"mqtt://monitor:hunter2%4@broker", "two hexadecimal digits"},
                    BadUrl{"mqtt://monitor:hunter2@bro ker", "the host holds a character"},
                    BadUrl{"mqtt://monitor:hunter2@[::1", "needs its ']'"},
                    BadUrl{"mqtt://monitor:hunter2@broker/plant/+", "cannot hold '+' or '#'"},
                    BadUrl{"mqtt://monitor:hunter2@broker/plant//north", "empty level"},
                    BadUrl{"mqtt://monitor:hunter2@broker/$SYS", "cannot start with '$'"},
                    BadUrl{"mqtt://monitor:hunter2@broker/plant\x01", "control character"},
                    BadUrl{"mqtt://monitor:hunter2@broker/s\xfc\x64", "no UTF-8 text"}));

TEST(BrokerUrl, TheMaskedTextOfTheErrorKeepsUserAndHost) {
  try {
    parse_broker_url("mqtt://monitor:hunter2@broker:99999/plant");
    FAIL();
  } catch (const BrokerUrlError& error) {
    EXPECT_THAT(error.what(), HasSubstr("mqtt://monitor:***@broker:99999/plant"));
  }
}

TEST(BrokerUrl, APasswordFromTheEnvironmentServesAUrlWithoutOne) {
  setenv(qirhost::mqtt::kPasswordVariable, "from-the-environment", 1);
  const auto fallback = qirhost::mqtt::password_from_environment();
  unsetenv(qirhost::mqtt::kPasswordVariable);
  ASSERT_EQ(fallback, "from-the-environment");
  EXPECT_FALSE(qirhost::mqtt::password_from_environment());

  EXPECT_EQ(parse_broker_url("mqtt://monitor@broker", fallback).password, "from-the-environment");
  // The URL's own password wins; a URL without a user logs in as no one, whatever the environment holds.
  EXPECT_EQ(parse_broker_url("mqtt://monitor:given@broker", fallback).password, "given");
  EXPECT_FALSE(parse_broker_url("mqtt://broker", fallback).password);
  EXPECT_EQ(parse_broker_url("mqtt://monitor@broker", fallback).masked(), "mqtt://monitor:***@broker:1883/qirhost");
}

TEST(BrokerUrl, MaskingAnyTextHidesWhatCouldBeAPassword) {
  using qirhost::mqtt::masked_url;
  EXPECT_EQ(masked_url("mqtt://monitor:hunter2@broker"), "mqtt://monitor:***@broker");
  EXPECT_EQ(masked_url("nonsense://monitor:hun@ter2@broker/x"), "nonsense://monitor:***@broker/x");
  EXPECT_EQ(masked_url("monitor:hunter2@broker"), "monitor:***@broker");
  EXPECT_EQ(masked_url("mqtt://monitor@broker:1883"), "mqtt://monitor@broker:1883");
  EXPECT_EQ(masked_url("mqtt://broker:1883/plant"), "mqtt://broker:1883/plant");
}

}  // namespace
