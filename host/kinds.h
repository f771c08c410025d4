// The codes the component writes and the host reads back: kinds of variable types, kinds of items, class
// flags. Both sides name them from here, so a code has one spelling everywhere.
#pragma once

#include <cstdint>

namespace host {

// Type kinds written with IVariableType.Kind (the codes this device uses).
enum class TypeKind : std::int16_t {
  Float = 0,
  Integer = 2,
  Unsigned = 3,
  Enumerated = 4,
  BitEnumerated = 5,
  Index = 6,
  PackedAscii = 8,
  Date = 11,
};

// Kinds of items, as written into item references and as the component's lookup by name answers them.
enum RefKind : std::int16_t {
  kVariableRef = 0,
  kCommandRef = 1,
  kMenuRef = 2,
  kMethodRef = 4,
  kRefreshRelationRef = 5,
  kUnitRelationRef = 6,
  kArrayRef = 8,
  kCollectionRef = 9,
};

// Class flags of a variable (IVariableClass.Flag, index 0 to 12; 1 and 11 are never set). Their own
// namespace lets the variable tables name them briefly (`using namespace host::class_flags`).
namespace class_flags {
enum ClassFlag : std::int16_t {
  kService = 0,
  kInput = 2,
  kUnitSelect = 3,
  kAnalogOutput = 4,
  kFrequencyOutput = 5,
  kDiscreteOutput = 6,
  kHart = 7,
  kDevice = 8,
  kDynamic = 9,
  kDiagnostic = 10,
  kLocal = 12,
};
}  // namespace class_flags
using class_flags::ClassFlag;
inline constexpr std::int16_t kClassFlagCount = 13;

}  // namespace host
