// Bit shifts on the integer values a method body handles: unsigned 8-bit, signed 16-bit and signed 32-bit.
// The result keeps the value's type and width; bits shifted out are lost.
#pragma once

#include "host/values.h"

namespace component::binary_shift {

// Left shift; a negative count shifts right. Raises host::HostError 0x80070057 "wrong data type" for a
// value that is not one of the three integer types (unless the count is 0: the value comes back as it is).
host::Variant LShift(const host::Variant& value, std::int32_t count);

// Logical right shift (zeros come in from the left); a negative count shifts left.
host::Variant RShift(const host::Variant& value, std::int32_t count);

}  // namespace component::binary_shift
