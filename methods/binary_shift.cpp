#include "methods/binary_shift.h"

namespace component::binary_shift {
namespace {

using host::Variant;
using host::VariantType;

// Shifts are computed on the unsigned pattern of the value's own width; a count at or beyond the width
// clears every bit. Counts are 64-bit inside so that negating the smallest 32-bit count cannot overflow.
template <class Value, class Pattern>
Variant shifted(const Variant& value, std::int64_t count, bool left) {
  constexpr std::int64_t width = sizeof(Pattern) * 8;
  if (count >= width) return Variant(Value{0});
  auto pattern = static_cast<Pattern>(std::get<Value>(value));
  auto moved = left ? static_cast<Pattern>(pattern << count) : static_cast<Pattern>(pattern >> count);
  return Variant(static_cast<Value>(moved));
}

Variant shift(const Variant& value, std::int64_t count, bool left, const wchar_t* source) {
  if (count < 0) return shift(value, -count, !left, left ? L"BinaryShift.RShift" : L"BinaryShift.LShift");
  if (count == 0) return value;
  switch (host::type_of(value)) {
    case VariantType::UI1: return shifted<std::uint8_t, std::uint8_t>(value, count, left);
    case VariantType::I2: return shifted<std::int16_t, std::uint16_t>(value, count, left);
    case VariantType::I4: return shifted<std::int32_t, std::uint32_t>(value, count, left);
    default: throw host::HostError(host::kInvalidArgument, source, L"wrong data type");
  }
}

}  // namespace

host::Variant LShift(const host::Variant& value, std::int32_t count) {
  return shift(value, count, true, L"BinaryShift.LShift");
}

host::Variant RShift(const host::Variant& value, std::int32_t count) {
  return shift(value, count, false, L"BinaryShift.RShift");
}

}  // namespace component::binary_shift
