/*
 * Reduces variants to doubles so that values of different widths can be compared, and builds the
 * error object with its narrow what() text.
 */
#include "host/values.h"

#include <cwchar>

namespace host {

// The cases rely on VariantType listing its values in the order of the Variant alternatives; a
// mismatch would make std::get throw.
double to_double(const Variant& v) {
  switch (type_of(v)) {
    case VariantType::Empty: return 0.0;
    case VariantType::UI1: return std::get<std::uint8_t>(v);
    case VariantType::I2: return std::get<std::int16_t>(v);
    case VariantType::I4: return std::get<std::int32_t>(v);
    case VariantType::R8: return std::get<double>(v);
    case VariantType::Str: {
      const WText& s = std::get<WText>(v);
      wchar_t* end = nullptr;
      double d = std::wcstod(s.c_str(), &end);
      // The whole text must be consumed: "12.5" gives 12.5, while "12 mA" stops at the space and
      // gives 0, as does an empty text.
      return (end && end != s.c_str() && *end == L'\0') ? d : 0.0;
    }
  }
  return 0.0;
}

bool equal_values(const Variant& a, const Variant& b) {
  bool a_text = type_of(a) == VariantType::Str;
  bool b_text = type_of(b) == VariantType::Str;
  // Two texts are never converted, so "1" and "1.0" differ, yet either equals the number 1.
  if (a_text && b_text) return std::get<WText>(a) == std::get<WText>(b);
  return to_double(a) == to_double(b);
}

static std::string narrow(const WText& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  return s;
}

HostError::HostError(std::int32_t number, WText source, WText description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {
  // Reads the members because the parameters have already been moved from.
  what_ = narrow(source_) + ": " + narrow(description_);
}

}  // namespace host
