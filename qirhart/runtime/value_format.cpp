#include "qirhart/runtime/value_format.h"

#include <cstdio>
#include <regex>
#include <string>

#include "qirhart/text.h"

namespace qirhart::runtime {
namespace {

// flags, width, precision, conversion: the parts of a printf conversion the host accepts.
const std::regex& conversion_pattern() {
  static const std::regex pattern(R"(^%?([-+ #0]*)([0-9]{0,2})(\.[0-9]{1,2})?([diouxXfFeEgG])$)");
  return pattern;
}

std::string printf_text(const std::string& format, double value, bool integral) {
  char buffer[128];
  if (integral) {
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long long>(value));
  } else {
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  }
  return buffer;
}

}  // namespace

host::WText format_value(const host::Variant& value, std::wstring_view display_format) {
  if (host::is_empty(value)) return L"";
  if (const auto* text = std::get_if<host::WText>(&value)) return *text;

  std::smatch parts;
  std::string format = utf8(display_format);
  if (!std::regex_match(format, parts, conversion_pattern())) format = "%G";
  std::regex_match(format, parts, conversion_pattern());
  const char conversion = parts[4].str()[0];
  const bool integral = std::string_view("diouxX").find(conversion) != std::string_view::npos;
  // Integer conversions take a 64-bit argument; unsigned ones show the value's own bits.
  std::string length = integral ? "ll" : "";
  std::string printf_format = "%" + parts[1].str() + parts[2].str() + parts[3].str() + length + conversion;
  return wide(printf_text(printf_format, host::to_double(value), integral));
}

}  // namespace qirhart::runtime
