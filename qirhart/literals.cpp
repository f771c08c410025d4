/*
 * Builds quoted text and number literals. text_literal walks its input one UTF-8 sequence at a
 * time: utf8_sequence_at classifies the bytes, and the length it returns is both what gets copied
 * and how far the walk moves. number_literal takes the shortest digits and the exponent from
 * std::to_chars and then only decides where the decimal point goes. Neither keeps state between
 * calls.
 */
#include "qirhart/literals.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qirhart {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or the length of its ill-formed start.
struct Utf8Sequence {
  // At least 1 even for ill-formed input, which keeps the loop in text_literal moving forward.
  std::size_t length;
  bool well_formed;
};

Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // no overlong forms
    if (lead == 0xF4) second_high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {k, false};
    const auto next = static_cast<unsigned char>(text[at + k]);
    const unsigned char low = k == 1 ? second_low : 0x80;
    const unsigned char high = k == 1 ? second_high : 0xBF;
    // The offending byte is not counted, so it is examined again as a new start: E2 82 41 gives
    // one replacement for the first two bytes, then a plain A.
    if (next < low || next > high) return {k, false};
  }
  return {length, true};
}

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
    out += code;
    return;
  }
  out.push_back(c);
}

}  // namespace

std::string text_literal(std::string_view utf8_text) {
  std::string out = "\"";
  out.reserve(utf8_text.size() + 2);
  for (std::size_t at = 0; at < utf8_text.size();) {
    const Utf8Sequence sequence = utf8_sequence_at(utf8_text, at);
    if (!sequence.well_formed) {
      out += "\xEF\xBF\xBD";
    } else if (sequence.length == 1) {
      append_escaped(out, utf8_text[at]);
    } else {
      out.append(utf8_text.substr(at, sequence.length));
    }
    at += sequence.length;
  }
  out.push_back('"');
  return out;
}

std::string number_literal(double value) {
  if (!std::isfinite(value)) return "null";
  std::string out;
  // signbit also catches negative zero, which compares equal to 0 and comes out as -0.0.
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0) return out + "0.0";

  // The shortest digits, from their scientific form d.ddde±x.
  char scientific[32];
  const char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
  const std::string_view form(scientific, static_cast<std::size_t>(end - scientific));
  const std::size_t e = form.find('e');
  std::string digits(1, form[0]);
  if (e > 1) digits.append(form.substr(2, e - 2));
  std::string_view exponent_text = form.substr(e + 1);
  // std::from_chars accepts a minus sign but not a plus sign.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // The value is 0.digits times ten to the power `point`.
  const int count = static_cast<int>(digits.size());
  // For 2.5 the form is 2.5e+00, so digits is 25, exponent 0 and point 1.
  const int point = exponent + 1;
  constexpr int kMostIntegerDigits = 15;
  constexpr int kMostLeadingZeros = 3;
  // 1200 has digits 12 and point 4, so two zeros are appended to give 1200.0.
  if (count <= point && point <= kMostIntegerDigits) {
    return out + digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
  }
  if (0 < point && point <= kMostIntegerDigits) {
    const auto whole = static_cast<std::size_t>(point);
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
  }
  // 0.0001 has point -3 and gets three zeros; 0.00001 has point -4 and falls through to 1e-05.
  if (-kMostLeadingZeros <= point && point <= 0) {
    return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  }
  out += digits.front();
  if (count > 1) out += "." + digits.substr(1);
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out.push_back('0');
  return out + std::to_string(magnitude);
}

}  // namespace qirhart
