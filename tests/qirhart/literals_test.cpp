// Texts and numbers as the record of host calls writes them: texts in the form of JSON strings, doubles in
// their shortest form that reads back as the same double.
#include "qirhart/literals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace {

using qirhart::number_literal;
using qirhart::text_literal;

TEST(NumberLiteral, WritesTheShortestDigitsWithAPointOrAnExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {2.5, "2.5"},
      {-20.0, "-20.0"},
      {0.08333, "0.08333"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.000649, "0.000649"},  // the closest double to 0.000649 reads as that, not as 0.0006489999999999999
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {16777215.0, "16777215.0"},
      {123456789012345.0, "123456789012345.0"},
      {1e15, "1e+15"},
      {1234567890123456.0, "1.234567890123456e+15"},
      {1.5e300, "1.5e+300"},
      {-3.25e-100, "-3.25e-100"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_literal(c.value), c.text) << c.text;
}

TEST(NumberLiteral, ReadsBackAsTheSameDoubleInJson) {
  std::mt19937_64 bits(20261213);
  for (int i = 0; i < 20000; ++i) {
    double value = 0;
    const std::uint64_t pattern = bits();
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = number_literal(value);
    const auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_number_float()) << text;
    ASSERT_EQ(json.get<double>(), value) << text;
    ASSERT_EQ(std::signbit(json.get<double>()), std::signbit(value)) << text;
  }
}

TEST(TextLiteral, EscapesAsJsonDoesAndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"Loop test", R"("Loop test")"},
      {"a \"quoted\" \\ name", R"("a \"quoted\" \\ name")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ \x7f", "\"/ \x7f\""},
      {"Me\xc3\x9f"
       "kreistest \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"Me\xc3\x9f"
       "kreistest \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xff", "\"\xef\xbf\xbd\""},
      {"a\xc3", "\"a\xef\xbf\xbd\""},                                                // cut short at the end
      {"\xc3(", "\"\xef\xbf\xbd(\""},                                                // the byte after is read again
      {"\xe0\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},                  // an overlong form
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},                  // a surrogate
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // beyond U+10FFFF
      {"\xf0\x9f\x98", "\"\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_literal(c.text), c.literal) << c.literal;
}

// Scripts read the record's texts as JSON strings: any bytes at all give the string JSON writes for them.
TEST(TextLiteral, IsTheStringJsonWritesForAnyBytes) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> length(0, 12);
  // Mostly bytes that matter to UTF-8 and to escaping, so that ill-formed sequences come up often.
  const unsigned char alphabet[] = {0x00, 0x09, 0x1f, 0x22, 0x41, 0x5c, 0x7f, 0x80, 0x8f, 0x9f, 0xa0,
                                    0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes.push_back(static_cast<char>(alphabet[pick(random)]));
    const std::string json = nlohmann::json(bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ASSERT_EQ(text_literal(bytes), json) << nlohmann::json(bytes).dump(-1, ' ', true,
                                                                       nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace
