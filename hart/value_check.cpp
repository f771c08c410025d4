/*
 * Tests a value against a variable's definition and reports the first thing wrong as a reason code
 * with its details already formatted as text. refusal_of rejects an empty value first, then
 * branches on the type kind to the text, date, range, entry or bit tests; english turns the
 * outcome into a sentence, and value_refusal chains the two. No state is kept between calls, and
 * checking leaves the value as it was: lower-case letters pass the text test, but become capitals
 * only through as_device_keeps, which is a separate call.
 */
#include "hart/value_check.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "hart/codec.h"
#include "hart/encoding.h"

namespace hart {

namespace {

// An enumeration's list stays readable in one message; the rest is counted.
constexpr std::size_t kEntriesShown = 12;

// to_chars without a precision gives the shortest digits that read back as the same double,
// whatever the locale: 0.01 gives "0.01", where to_string would give "0.010000". The longest such
// text fits the 32 characters, so to_string is only a fallback.
std::string number_text(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::string entry_text(const std::wstring& text) {
  std::string out = narrow(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

std::string with_unit(double value, std::string_view unit) {
  return number_text(value) + (unit.empty() ? "" : " " + std::string(unit));
}

// Kinds whose values must be whole numbers. Among them limits_of treats Integer as signed and the
// rest as unsigned.
bool is_integral(TypeKind kind) {
  return kind == TypeKind::Integer || kind == TypeKind::Unsigned || kind == TypeKind::Enumerated ||
         kind == TypeKind::BitEnumerated || kind == TypeKind::Index;
}

struct Limits {
  std::optional<double> low;
  std::optional<double> high;
};

// What the type's bytes hold, narrowed by the component's minimum and maximum.
Limits limits_of(const VariableDef& def) {
  // An end the component leaves open stays empty here until the type closes it; for kinds that are
  // neither Float nor integral it stays open.
  Limits limits{def.min, def.max};
  // Keeps the tighter limit at each end, so a component limit wider than the type has no effect: a
  // maximum of 300 on a one-byte unsigned becomes 255.
  auto narrow_to = [&](double low, double high) {
    limits.low = limits.low ? std::max(*limits.low, low) : low;
    limits.high = limits.high ? std::min(*limits.high, high) : high;
  };
  if (def.type.kind == TypeKind::Float) {
    narrow_to(-FLT_MAX, FLT_MAX);
  } else if (is_integral(def.type.kind)) {
    // A size outside 1 to 4 counts as 4 bytes. Two bytes give -32768 to 32767 signed or 0 to 65535
    // unsigned; even the 32-bit limits are exact in a double.
    const int size = def.type.size >= 1 && def.type.size <= 4 ? def.type.size : 4;
    const auto bits = static_cast<unsigned>(8 * size);
    if (def.type.kind == TypeKind::Integer)
      narrow_to(-std::ldexp(1.0, static_cast<int>(bits) - 1), std::ldexp(1.0, static_cast<int>(bits) - 1) - 1);
    else
      narrow_to(0, std::ldexp(1.0, static_cast<int>(bits)) - 1);
  }
  return limits;
}

using Reason = ValueRefusal::Reason;

ValueRefusal refused(Reason reason, const std::string& name, std::vector<std::string> details = {}) {
  return {reason, name, std::move(details)};
}

// The limits themselves are accepted. The caller must have ruled out NaN, which compares false
// with both limits and would pass as in range.
std::optional<ValueRefusal> range_refusal(const std::string& name, const VariableDef& def, double value,
                                          std::string_view unit) {
  const Limits limits = limits_of(def);
  const bool too_low = limits.low && value < *limits.low;
  const bool too_high = limits.high && value > *limits.high;
  if (!too_low && !too_high) return std::nullopt;
  // Limits the type alone sets are shown only where the component gives none of its own.
  const bool float_low = def.type.kind == TypeKind::Float && !def.min;
  const bool float_high = def.type.kind == TypeKind::Float && !def.max;
  // Integral kinds always end here, since the type closes both ends: 300 for a one-byte unsigned
  // without limits of its own is refused as "between 0 and 255". A Float gets here only when the
  // component gives both limits.
  if (limits.low && limits.high && !float_low && !float_high)
    return refused(Reason::kBetween, name, {number_text(*limits.low), with_unit(*limits.high, unit)});
  if (too_low && !float_low) return refused(Reason::kAtLeast, name, {with_unit(*limits.low, unit)});
  if (too_high && !float_high) return refused(Reason::kAtMost, name, {with_unit(*limits.high, unit)});
  // Left for a Float beyond single precision on a side where the component sets no limit, such as
  // 1e39 with only a minimum given.
  return refused(Reason::kSingleFloat, name);
}

// The first entries, listed; and how many more there are.
std::vector<std::string> entry_list(const VariableDef& def, bool bits) {
  std::string list;
  std::size_t shown = 0;
  for (const auto& [code, text] : def.entries) {
    if (shown == kEntriesShown) break;
    if (shown++) list += ", ";
    if (bits) {
      char hex_code[16];
      std::snprintf(hex_code, sizeof hex_code, "0x%02X", static_cast<unsigned>(code));
      list += hex_code;
    } else {
      list += std::to_string(code);
    }
    if (std::string t = entry_text(text); !t.empty()) list += " \"" + t + "\"";
  }
  return {list, std::to_string(def.entries.size() - shown)};
}

// The character a refusal names: as itself, unless a terminal would act on it (a control character, a
// mark that turns the line around), which is named by its code instead.
std::string shown_character(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  const bool acts = code < 0x20 || (code >= 0x7f && code < 0xa0) || (code >= 0x200e && code <= 0x200f) ||
                    (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
  if (!acts) return narrow(std::wstring(1, c));
  std::string shown = "U+";
  // Four hex digits are enough because every range tested above ends below 0x10000: 0x7 becomes
  // "U+0007", 0x202e becomes "U+202E".
  for (int shift = 12; shift >= 0; shift -= 4) shown += "0123456789ABCDEF"[(code >> shift) & 0xf];
  return shown;
}

std::optional<ValueRefusal> text_refusal(const std::string& name, const VariableDef& def, const std::wstring& text) {
  // For text the type size counts characters, not packed bytes; a size of zero or less means no
  // length limit.
  const std::size_t chars = def.type.size > 0 ? static_cast<std::size_t>(def.type.size) : SIZE_MAX;
  if (text.size() > chars) return refused(Reason::kTooLong, name, {std::to_string(chars), std::to_string(text.size())});
  for (wchar_t c : text) {
    // Capitalised for the test only, so "a" passes as "A", while "{" and accented letters fall
    // outside 0x20 to 0x5F and are refused. The message shows the character as it was given.
    const wchar_t upper = c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
    if (upper < 0x20 || upper > 0x5F) return refused(Reason::kBadCharacter, name, {shown_character(c)});
  }
  return std::nullopt;
}

// Two separate refusals: text that parse_date throws on has the wrong form, while text that parses
// but names no existing day is quoted back.
std::optional<ValueRefusal> date_refusal(const std::string& name, const std::wstring& text) {
  Date date;
  try {
    date = parse_date(narrow(text));
  } catch (const EncodingError&) {
    return refused(Reason::kDateForm, name);
  }
  if (!is_calendar_date(date.year, date.month, date.day)) return refused(Reason::kNotARealDate, name, {narrow(text)});
  return std::nullopt;
}

}  // namespace

bool is_calendar_date(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays.
  if (month < 1 || month > 12 || day < 1) return false;
  // Century years are leap only when divisible by 400: 29 February exists in 2000 but not in 1900.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

ValueRefusal none_of_the_entries(const VariableDef& def) {
  return refused(Reason::kOneOf, narrow(def.name), entry_list(def, false));
}

std::optional<ValueRefusal> refusal_of(const VariableDef& def, const host::Variant& value, std::string_view unit) {
  const std::string name = narrow(def.name);
  if (host::is_empty(value)) return refused(Reason::kNeedsValue, name);
  const auto* text = std::get_if<host::WText>(&value);
  switch (def.type.kind) {
    case TypeKind::PackedAscii:
      if (!text) return refused(Reason::kNeedsText, name);
      return text_refusal(name, def, *text);
    case TypeKind::Date:
      if (!text) return refused(Reason::kNeedsDate, name);
      return date_refusal(name, *text);
    case TypeKind::Float: {
      // Text is refused before to_double is called, so digits held as text, such as "12", do not
      // count as a number.
      if (text) return refused(Reason::kNeedsNumber, name);
      const double number = host::to_double(value);
      if (!std::isfinite(number)) return refused(Reason::kNeedsFiniteNumber, name);
      return range_refusal(name, def, number, unit);
    }
    default: break;
  }
  if (!is_integral(def.type.kind))
    return refused(Reason::kNotWritable, name, {std::to_string(static_cast<int>(def.type.kind))});
  if (text) return refused(Reason::kNeedsWholeNumber, name);
  const double number = host::to_double(value);
  // The finite test is needed beside the trunc test, because infinity equals its own trunc.
  if (!std::isfinite(number) || number != std::trunc(number)) return refused(Reason::kNeedsWholeNumber, name);
  if (def.type.kind == TypeKind::Enumerated || def.type.kind == TypeKind::Index) {
    // Without entries only the range is tested. With entries a match alone decides, and the
    // component's minimum and maximum are not consulted.
    if (def.entries.empty()) return range_refusal(name, def, number, unit);
    for (const auto& [code, entry] : def.entries)
      if (code == number) return std::nullopt;
    return none_of_the_entries(def);
  }
  // Must come before the bit test: it keeps the number within 0 and the unsigned maximum, and
  // converting a double outside that range to uint32_t is undefined.
  if (auto out_of_range = range_refusal(name, def, number, unit)) return out_of_range;
  if (def.type.kind == TypeKind::BitEnumerated) {
    std::uint32_t named = 0;
    for (const auto& entry : def.entries) named |= static_cast<std::uint32_t>(entry.first);
    // Refuses any bit that no entry names. With entries 0x01 and 0x04 the mask is 0x05, so 5
    // passes and 6 fails on bit 0x02. Zero passes this test even when there are no entries.
    if (static_cast<std::uint32_t>(number) & ~named) return refused(Reason::kOnlyBits, name, entry_list(def, true));
  }
  return std::nullopt;
}

// Only the first "{}" is replaced; wording without it is appended as it stands. When nothing was
// left out, the wording is dropped entirely.
std::string ValueRefusal::listed(std::string_view and_more) const {
  const std::string more = detail(1);
  if (more.empty() || more == "0") return detail(0);
  std::string tail(and_more);
  if (auto at = tail.find("{}"); at != std::string::npos) tail.replace(at, 2, more);
  return detail(0) + tail;
}

std::string english(const ValueRefusal& refusal) {
  const std::string& name = refusal.name;
  auto detail = [&](std::size_t i) { return refusal.detail(i); };
  switch (refusal.reason) {
    case Reason::kNeedsValue: return name + " needs a value";
    case Reason::kNeedsText: return name + " needs a text";
    case Reason::kNeedsDate: return name + " needs a date YYYY-MM-DD";
    case Reason::kNeedsNumber: return name + " needs a number";
    case Reason::kNeedsFiniteNumber: return name + " needs a finite number";
    case Reason::kNeedsWholeNumber: return name + " needs a whole number";
    case Reason::kNotWritable: return name + " cannot be written by this host (type kind " + detail(0) + ")";
    case Reason::kBetween: return name + " must be between " + detail(0) + " and " + detail(1);
    case Reason::kAtLeast: return name + " must be at least " + detail(0);
    case Reason::kAtMost: return name + " must be at most " + detail(0);
    case Reason::kSingleFloat: return name + " must be a number a single float holds";
    case Reason::kTooLong: return name + " holds at most " + detail(0) + " characters (" + detail(1) + " given)";
    case Reason::kBadCharacter:
      return name + " holds only space, digits, capital letters and the signs !\"#$%&'()*+,-./:;<=>?@[\\]^_ (\"" +
             detail(0) + "\" is none of them)";
    case Reason::kDateForm: return name + " must be a date YYYY-MM-DD between 1900-01-01 and 2155-12-31";
    case Reason::kNotARealDate: return name + " must be a real date (" + detail(0) + " is none)";
    case Reason::kOneOf: return name + " must be one of " + refusal.listed(", and {} more");
    case Reason::kOnlyBits: return name + " takes only the bits " + refusal.listed(", and {} more");
  }
  // Reached only if the reason is none of the cases above. A new Reason needs its own case, or it
  // ends in this vague sentence.
  return name + " does not fit";
}

std::optional<std::string> value_refusal(const VariableDef& def, const host::Variant& value, std::string_view unit) {
  auto refusal = refusal_of(def, value, unit);
  return refusal ? std::optional<std::string>(english(*refusal)) : std::nullopt;
}

// Changes a to z only, the same mapping text_refusal tests with, so a text that passed there still
// fits afterwards. A value that is not text comes back unchanged even for a packed-ASCII variable.
host::Variant as_device_keeps(const VariableDef& def, const host::Variant& value) {
  const auto* text = std::get_if<host::WText>(&value);
  if (def.type.kind != TypeKind::PackedAscii || !text) return value;
  host::WText upper = *text;
  for (auto& c : upper)
    if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
  return upper;
}

}  // namespace hart
