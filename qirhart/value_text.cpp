/*
 * Reads typed text into variants and writes variants back as text. parse_assignment() splits off
 * the name and leaves the rest to parse_value(), which chooses text, integer or double by the form
 * of the input.
 */
#include "qirhart/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "qirhart/literals.h"
#include "qirhart/text.h"

namespace qirhart {
namespace {

// Needs at least one digit after the optional sign, so "-" alone fails.
bool is_integer_text(std::string_view text) {
  std::size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

std::optional<host::Variant> parse_integer(std::string_view text) {
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // 32767 stays 16-bit, 32768 becomes 32-bit, and 2147483648 is refused.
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
  // The end check refuses trailing characters as in "2.5x"; the finite check refuses "inf" and
  // "nan", which from_chars accepts.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return host::Variant(value);
}

}  // namespace

std::optional<host::Variant> parse_value(std::string_view text) {
  if (text.empty()) return host::Variant{};
  if (text.front() == '"') {
    // The length test stops a lone quote from serving as both ends. Inner quotes are kept as they
    // are.
    if (text.size() < 2 || text.back() != '"') return std::nullopt;
    return host::Variant(wide(text.substr(1, text.size() - 2)));
  }
  // Digits never fall through to parse_double(), so an integer that is too large is refused, not
  // rounded.
  if (is_integer_text(text)) return parse_integer(text);
  return parse_double(text);
}

std::optional<Assignment> parse_assignment(std::string_view text) {
  // The first '=' splits, so a quoted value may contain others; `A=` assigns the empty value.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  auto value = parse_value(text.substr(equals + 1));
  if (!value) return std::nullopt;
  return Assignment{wide(text.substr(0, equals)), std::move(*value)};
}

// The width is not written: an 8-bit 5 gives "5", which parse_value() reads as 16-bit.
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
