/*
 * Converts between the text forms of a value and host variants, in both directions.
 * parse_assignment splits NAME=VALUE and hands the right side to the plain parse_value, which
 * picks one form by looking at the first characters. The overload with entries tries that plain
 * reading first and turns to entry_code only when it fails, so a typed number stays a number even
 * where an entry has the same text. Parsing reports failure as nullopt and keeps no state between
 * calls.
 */
#include "qirhart/value_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "qirhart/literals.h"
#include "qirhart/text.h"

namespace qirhart {
namespace {

// Judges the shape only: one optional sign, then at least one digit, so "-" alone is refused.
// "99999999999" passes here and is turned down later for its range.
bool is_integer_text(std::string_view text) {
  std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

std::optional<host::Variant> parse_integer(std::string_view text) {
  // from_chars reads a leading minus but not a plus, so the plus has to go first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, and a number beyond 64 bits arrives here as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The narrowest type wins: 32767 becomes 16-bit, 32768 becomes 32-bit, and 2147483648 fits
  // neither and gives nullopt.
  if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
    return host::Variant(static_cast<std::int16_t>(value));
  }
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
    return host::Variant(static_cast<std::int32_t>(value));
  }
  return std::nullopt;
}

std::optional<host::Variant> parse_double(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which the finiteness test refuses; "2.5x" fails because
  // its last character is left over.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return host::Variant(value);
}

// A unit's symbol in one spelling: lower case, no blanks, superscripts as digits, "°" as "deg", and the
// HART tables' prefixes as exponents ("cum" is "m3", "sqft" is "ft2", "nmlcum" is "nm3", "cc" is "cm3").
std::string symbol_key(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kSigns[] = {{"³", "3"}, {"²", "2"}, {"°", "deg"}};
  std::string folded;
  for (std::size_t i = 0; i < text.size();) {
    const auto sign = std::find_if(std::begin(kSigns), std::end(kSigns),
                                   [&](const auto& s) { return text.substr(i).starts_with(s.first); });
    if (sign != std::end(kSigns)) {
      folded += sign->second;
      i += sign->first.size();
      continue;
    }
    // The cast to unsigned char keeps tolower's argument in range. Bytes from 0x80 up belong to
    // multi-byte characters and are copied unchanged.
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c != ' ') folded += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
  }
  static const std::pair<std::string_view, std::string_view> kPrefixes[] = {{"nml", "n"}, {"std", "s"}};
  static const std::string_view kLengths[] = {"mm", "cm", "dm", "m", "ft", "in", "yd"};
  std::string key;
  std::size_t begin = 0;
  // Each part between slashes is folded by itself. With "nmlcum/h", "nml" comes off first, the
  // remaining "cum" becomes "m3", and the key is "nm3/h". The prefix must go before the power is
  // looked for, since that test matches whole parts.
  while (begin <= folded.size()) {
    std::size_t end = folded.find('/', begin);
    if (end == std::string::npos) end = folded.size();
    std::string part = folded.substr(begin, end - begin);
    std::string prefix;
    for (const auto& [long_form, short_form] : kPrefixes)
      if (part.size() > long_form.size() && part.starts_with(long_form)) {
        prefix = short_form;
        part.erase(0, long_form.size());
      }
    if (part == "cc") part = "cm3";
    for (const auto& [power, digit] : {std::pair{"cu", '3'}, std::pair{"sq", '2'}})
      for (std::string_view length : kLengths)
        if (part.size() == length.size() + 2 && part.starts_with(power) && part.ends_with(length))
          part = std::string(length) + digit;
    key += (begin == 0 ? "" : "/") + prefix + part;
    begin = end + 1;
  }
  return key;
}

}  // namespace

std::optional<std::int32_t> entry_code(std::string_view typed, const EntryTexts& entries) {
  // The exact pass comes first because folding drops case: "ML/d" and "mL/d" share the key "ml/d",
  // yet each still finds its own entry when typed exactly.
  const std::wstring exact = wide(typed);
  for (const auto& [code, text] : entries)
    if (text == exact) return code;
  const std::string wanted = symbol_key(typed);
  std::optional<std::int32_t> found;
  for (const auto& [code, text] : entries) {
    if (symbol_key(utf8(text)) != wanted) continue;
    if (found && *found != code) return std::nullopt;  // two entries: which one was meant is not known
    found = code;
  }
  return found;
}

std::optional<host::Variant> parse_value(std::string_view text, const EntryTexts& entries) {
  if (auto value = parse_value(text)) return value;
  // An entry's code is returned as a 32-bit integer, while the same code typed as a small number
  // comes back as 16-bit.
  if (auto code = entry_code(text, entries)) return host::Variant(*code);
  return std::nullopt;
}

std::optional<host::Variant> parse_value(std::string_view text) {
  if (text.empty()) return host::Variant{};
  if (text.front() == '"') {
    // A lone quote is both front and back of its text, so the length is checked as well. Quotes
    // inside are kept as they are; there is no escaping.
    if (text.size() < 2 || text.back() != '"') return std::nullopt;
    return host::Variant(wide(text.substr(1, text.size() - 2)));
  }
  // Text shaped like an integer is settled here: one out of range is refused rather than read as a
  // double.
  if (is_integer_text(text)) return parse_integer(text);
  return parse_double(text);
}

std::optional<Assignment> parse_assignment(std::string_view text) {
  const auto equals = text.find('=');
  // The split is at the first '=', so the value may hold more of them, as in TAG="a=b". "NAME=" is
  // valid and assigns the empty value.
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  auto value = parse_value(text.substr(equals + 1));
  if (!value) return std::nullopt;
  return Assignment{wide(text.substr(0, equals)), std::move(*value)};
}

// The number's width is not written out: a UI1 holding 5 prints as 5, which parse_value reads back
// as 16-bit.
std::string value_text(const host::Variant& value) {
  switch (host::type_of(value)) {
    case host::VariantType::Empty: return "";
    case host::VariantType::UI1: return std::to_string(std::get<std::uint8_t>(value));
    case host::VariantType::I2: return std::to_string(std::get<std::int16_t>(value));
    case host::VariantType::I4: return std::to_string(std::get<std::int32_t>(value));
    case host::VariantType::R8: return number_literal(std::get<double>(value));
    case host::VariantType::Str: return "\"" + utf8(std::get<host::WText>(value)) + "\"";
  }
  return "";
}

}  // namespace qirhart
