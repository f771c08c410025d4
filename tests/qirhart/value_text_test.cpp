// Values as the command line takes them (--set NAME=VALUE).
#include "qirhart/value_text.h"

#include <gtest/gtest.h>

namespace {

// A whole number takes the narrower of two integer types that holds it: -32768 still fits 16 bits,
// while 32768 needs 32. A point or an exponent makes a double even when the value is whole, as in
// 3.0 and 1e3.
TEST(ValueText, ParsesEachFormIntoItsVariantType) {
  struct Case {
    const char* text;
    host::Variant value;
  };
  // The lowest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does not
  // fit a 32-bit int. Quotes with nothing between them give an empty text, but no characters at
  // all give the empty Variant.
  const Case cases[] = {
      {"3", std::int16_t{3}},
      {"-32768", std::int16_t{-32768}},
      {"32768", std::int32_t{32768}},
      {"16777215", std::int32_t{16777215}},
      {"-2147483648", std::int32_t{-2147483647 - 1}},
      {"2.5", 2.5},
      {"-0.01", -0.01},
      {"1e3", 1000.0},
      {"3.0", 3.0},
      {"\"text\"", host::WText(L"text")},
      {"\"\"", host::WText()},
      {"\"a=b \u00e9\"", host::WText(L"a=b \u00e9")},
      {"", host::Variant{}},
  };
  for (const auto& c : cases) {
    auto parsed = qirhart::parse_value(c.text);
    ASSERT_TRUE(parsed) << c.text;
    // The held type is checked on its own, so a right number in the wrong width is reported as a
    // type mismatch.
    EXPECT_EQ(parsed->index(), c.value.index()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

TEST(ValueText, RefusesWhatIsNoneOfTheForms) {
  // 2147483648 is one past the 32-bit maximum and is refused, not widened to a double. Blanks are
  // not trimmed, and a lone quote cannot both open and close a text.
  for (const char* text : {"abc", "\"open", "\"", "2147483648", "99999999999999999999", "1.5.2", "0x10", " 3", "3 ",
                           "inf", "nan", "1,5"}) {
    EXPECT_FALSE(qirhart::parse_value(text)) << text;
  }
}

TEST(ValueText, SplitsAssignmentsAtTheFirstEqualsSign) {
  auto text = qirhart::parse_assignment("tag=\"A=B\"");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->name, L"tag");
  EXPECT_EQ(text->value, host::Variant(host::WText(L"A=B")));

  // Nothing after the sign is still a valid assignment, of the empty value; a missing sign, a
  // missing name or an unparsable value is not.
  auto empty = qirhart::parse_assignment("flow_value=");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(host::is_empty(empty->value));

  EXPECT_FALSE(qirhart::parse_assignment("flow_value"));
  EXPECT_FALSE(qirhart::parse_assignment("=3"));
  EXPECT_FALSE(qirhart::parse_assignment("flow_value=three"));
}

}  // namespace
