// Shared value types of the host interfaces: wide text, the 16-bit Boolean, variants and the host error.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <variant>

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

using WText = std::wstring;

// Booleans cross the host boundary as 16-bit integers: 0 false, -1 true.
using VBool = std::int16_t;
inline constexpr VBool kFalse = 0;
inline constexpr VBool kTrue = -1;
inline constexpr VBool to_vbool(bool b) { return b ? kTrue : kFalse; }
inline constexpr bool from_vbool(VBool b) { return b != kFalse; }

struct Empty {
  friend bool operator==(Empty, Empty) { return true; }
};

// A value as the host holds it. The alternative in use is part of the contract (a limit written as a
// 16-bit integer is not the same call as one written as a double).
using Variant = std::variant<Empty, std::uint8_t, std::int16_t, std::int32_t, double, WText>;

enum class VariantType { Empty, UI1, I2, I4, R8, Str };
inline VariantType type_of(const Variant& v) { return static_cast<VariantType>(v.index()); }

inline bool is_empty(const Variant& v) { return std::holds_alternative<Empty>(v); }
inline bool is_number(const Variant& v) {
  auto t = type_of(v);
  return t == VariantType::UI1 || t == VariantType::I2 || t == VariantType::I4 || t == VariantType::R8;
}
// Numeric value of a variant; the empty value counts as 0, a text as 0 unless it reads as a number.
double to_double(const Variant& v);

// Variant comparison as the device description compares values: numbers by value whatever their width,
// the empty value as 0, texts by content.
bool equal_values(const Variant& a, const Variant& b);

// An error raised by a host operation: a number (HRESULT style), the source and a description.
class HostError : public std::exception {
 public:
  HostError(std::int32_t number, WText source, WText description);
  std::int32_t number() const { return number_; }
  const WText& source() const { return source_; }
  const WText& description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::int32_t number_;
  WText source_;
  WText description_;
  std::string what_;
};

inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x80070490u);

template <class T>
using Ptr = std::shared_ptr<T>;

// Every host and component object derives from IObject; interface queries are dynamic casts.
class IObject {
 public:
  virtual ~IObject() = default;
};

template <class T>
Ptr<T> query(const Ptr<IObject>& o) {
  return std::dynamic_pointer_cast<T>(o);
}

}  // namespace host

#pragma GCC visibility pop
