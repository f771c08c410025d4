// The value check against hand-made variables: each kind of refusal, and the values just inside each limit.
#include "hart/value_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using hart::TypeKind;
using hart::VariableDef;

// The size counts bytes for numbers and codes but characters for packed ASCII: offset's size 2
// gives the range -32768 to 32767, while tag's size 8 gives at most 8 characters. A limit left out
// stays nullopt, and the bounds expected in the cases then come from the type alone.
VariableDef variable(const wchar_t* name, TypeKind kind, int size, std::optional<double> min = std::nullopt,
                     std::optional<double> max = std::nullopt) {
  VariableDef def;
  def.name = name;
  def.type = {kind, size};
  def.min = min;
  def.max = max;
  return def;
}

// The only definition here with both limits. Its refusals print them as 0.01 and 100, without
// padding zeros.
VariableDef damping() { return variable(L"damping", TypeKind::Float, 4, 0.01, 100); }
// With no maximum, large values get past the limits and reach the later checks: 1e39 is finite and
// above 0, but exceeds the largest single float, about 3.4e38.
VariableDef cutoff() { return variable(L"cutoff", TypeKind::Float, 4, 0.0); }
// The missing minimum is filled in from the type: an unsigned byte runs from 0 to 255, and the
// maximum narrows that to the 0 to 15 the refusals name.
VariableDef address() { return variable(L"address", TypeKind::Unsigned, 1, std::nullopt, 15); }
VariableDef offset() { return variable(L"offset", TypeKind::Integer, 2); }
VariableDef tag() { return variable(L"tag", TypeKind::PackedAscii, 8); }
VariableDef date() { return variable(L"date", TypeKind::Date, 3); }
// The first text ends in a blank that the expected refusal does not show, so this entry also
// checks that texts are trimmed when listed. Code 18 is absent: codes need not be consecutive, and
// a range check from 16 to 19 would not do.
VariableDef units() {
  VariableDef def = variable(L"units", TypeKind::Enumerated, 1);
  def.entries = {{16, L"Cum/h "}, {17, L"l/s"}, {19, L"l/min"}};
  return def;
}
// Long enough to be cut: the refusal lists the first 12 entries and counts the other 8. Codes
// start at 1, which leaves 0 as a value that matches no entry.
VariableDef many_units() {
  VariableDef def = variable(L"many", TypeKind::Enumerated, 1);
  for (int code = 1; code <= 20; ++code) def.entries.emplace_back(code, L"u" + std::to_wstring(code));
  return def;
}
// Bit 0x02 lies between the two named bits and has no entry. So 0x05 (0x01 with 0x04) fits, 0x02
// does not, and 0 fits because it sets no unnamed bit.
VariableDef alarms() {
  VariableDef def = variable(L"alarms", TypeKind::BitEnumerated, 1);
  def.entries = {{0x01, L"Low"}, {0x04, L"High"}};
  return def;
}

// One row of the table below. The definition is held as a function, so each run builds its own,
// and the text in what also becomes the test's name.
struct Case {
  const char* what;
  VariableDef (*def)();
  host::Variant value;
  // Goes to the check beside the value and ends the refusals that name a limit, as in "at least 0
  // Cum/h". An empty unit leaves the sentence without a trailing blank.
  const char* unit;
  const char* refusal;  // nullptr: the value fits
};

class ValueCheck : public ::testing::TestWithParam<Case> {};

// Compares the whole sentence, not just the fact of a refusal, so any rewording in value_refusal
// must be repeated in the table.
TEST_P(ValueCheck, AnswersTheReasonOrNothing) {
  const Case& c = GetParam();
  // The placeholder given to value_or below makes a wrongly accepted value show up as a readable
  // mismatch instead of an access to an empty optional.
  auto refusal = hart::value_refusal(c.def(), c.value, c.unit);
  if (c.refusal)
    EXPECT_EQ(refusal.value_or("(accepted)"), c.refusal);
  else
    EXPECT_EQ(refusal, std::nullopt);
}

// NaN compares false with both limits, so a check for below the minimum or above the maximum would
// let it through. It needs the finite test of its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
// Shared by the cases below and above the range: the refusal names both limits whichever one was
// passed.
const char* const kDampingRange = "damping must be between 0.01 and 100 s";

// clang-format off
const Case kCases[] = {
    // Floats: a finite number inside the component's limits, which hold themselves.
    {"float inside", damping, 2.5, "s", nullptr},
    {"float at the minimum", damping, 0.01, "s", nullptr},
    {"float at the maximum", damping, std::int32_t{100}, "s", nullptr},
    {"float below", damping, 0.001, "s", kDampingRange},
    {"float above", damping, 1e9, "s", kDampingRange},
    {"float without a unit", damping, 1e9, "", "damping must be between 0.01 and 100"},
    {"float NaN", damping, kNaN, "s", "damping needs a finite number"},
    {"float infinity", cutoff, kInfinity, "", "cutoff needs a finite number"},
    {"float as text", damping, host::WText(L"2.5"), "s", "damping needs a number"},
    {"float minimum only", cutoff, -1.0, "Cum/h", "cutoff must be at least 0 Cum/h"},
    {"float beyond a single float", cutoff, 1e39, "Cum/h", "cutoff must be a number a single float holds"},
    {"no value", damping, host::Variant{}, "s", "damping needs a value"},
    // Whole numbers: the type's bytes and sign, narrowed by the component's limits.
    {"unsigned inside", address, std::int32_t{15}, "", nullptr},
    {"unsigned above the maximum", address, std::int32_t{16}, "", "address must be between 0 and 15"},
    {"unsigned negative", address, std::int32_t{-1}, "", "address must be between 0 and 15"},
    {"whole number with a fraction", address, 2.5, "", "address needs a whole number"},
    {"whole number as text", address, host::WText(L"3"), "", "address needs a whole number"},
    {"signed lowest", offset, std::int32_t{-32768}, "", nullptr},
    {"signed beyond two bytes", offset, std::int32_t{32768}, "ms", "offset must be between -32768 and 32767 ms"},
    // Enumerations: one of the entries, listed with their texts.
    {"entry", units, std::int32_t{17}, "", nullptr},
    {"no entry", units, std::int32_t{7}, "",
     "units must be one of 16 \"Cum/h\", 17 \"l/s\", 19 \"l/min\""},
    {"long list shortened", many_units, std::int32_t{0}, "",
     "many must be one of 1 \"u1\", 2 \"u2\", 3 \"u3\", 4 \"u4\", 5 \"u5\", 6 \"u6\", 7 \"u7\", 8 \"u8\", "
     "9 \"u9\", 10 \"u10\", 11 \"u11\", 12 \"u12\", and 8 more"},
    // Bit enumerations: only the bits the entries name.
    {"named bits", alarms, std::int32_t{0x05}, "", nullptr},
    {"no bit", alarms, std::int32_t{0}, "", nullptr},
    {"unnamed bit", alarms, std::int32_t{0x02}, "", "alarms takes only the bits 0x01 \"Low\", 0x04 \"High\""},
    // Packed ASCII: the field's length and the 64 characters; lower case travels as capitals.
    {"text", tag, host::WText(L"FT-101"), "", nullptr},
    {"text in lower case", tag, host::WText(L"ft-101"), "", nullptr},
    {"text of the field's length", tag, host::WText(L"12345678"), "", nullptr},
    {"text too long", tag, host::WText(L"TOOLONGTAG12"), "", "tag holds at most 8 characters (12 given)"},
    {"character outside the set", tag, host::WText(L"A~B"), "",
     "tag holds only space, digits, capital letters and the signs !\"#$%&'()*+,-./:;<=>?@[\\]^_ (\"~\" is none of them)"},
    // A character a terminal would act on is named by its code, never echoed.
    {"control character", tag, host::WText(L"FT\x1b[2J"), "",
     "tag holds only space, digits, capital letters and the signs !\"#$%&'()*+,-./:;<=>?@[\\]^_ (\"U+001B\" is none of them)"},
    {"mark turning the line around", tag, host::WText(L"FT\x202e"), "",
     "tag holds only space, digits, capital letters and the signs !\"#$%&'()*+,-./:;<=>?@[\\]^_ (\"U+202E\" is none of them)"},
    {"text as a number", tag, std::int32_t{3}, "", "tag needs a text"},
    // Dates: a real day of the calendar HART carries.
    {"date", date, host::WText(L"2025-03-01"), "", nullptr},
    {"leap day", date, host::WText(L"2024-02-29"), "", nullptr},
    {"leap day of a leap century", date, host::WText(L"2000-02-29"), "", nullptr},
    {"no leap day", date, host::WText(L"2025-02-29"), "", "date must be a real date (2025-02-29 is none)"},
    {"no leap day in 1900", date, host::WText(L"1900-02-29"), "", "date must be a real date (1900-02-29 is none)"},
    {"February 30", date, host::WText(L"2025-02-30"), "", "date must be a real date (2025-02-30 is none)"},
    {"April 31", date, host::WText(L"2025-04-31"), "", "date must be a real date (2025-04-31 is none)"},
    {"year HART cannot carry", date, host::WText(L"2156-01-01"), "",
     "date must be a date YYYY-MM-DD between 1900-01-01 and 2155-12-31"},
    {"not a date", date, host::WText(L"1.3.2025"), "",
     "date must be a date YYYY-MM-DD between 1900-01-01 and 2155-12-31"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, ValueCheck, ::testing::ValuesIn(kCases), [](const auto& info) {
  // GoogleTest accepts only letters, digits and underscores in these names, and they must be
  // unique. "float at the minimum" becomes "float_at_the_minimum", so two cases whose texts differ
  // only in blanks or signs would collide.
  std::string name;
  // The cast is needed because isalnum is undefined for negative values, which a plain char
  // outside ASCII may have.
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

// The counterpart of the "text in lower case" case: the check accepts ft-101 because the
// conversion to capitals happens here. A number must come back with its type and value unchanged.
TEST(ValueCheckAsDeviceKeeps, TextsTravelInCapitalsAndNumbersStay) {
  EXPECT_EQ(hart::as_device_keeps(tag(), host::WText(L"ft-200")), host::Variant(host::WText(L"FT-200")));
  EXPECT_EQ(hart::as_device_keeps(damping(), 2.5), host::Variant(2.5));
}

}  // namespace
