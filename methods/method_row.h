// A method item as data: label, help, class flag and validity rule beside the body that runs it.
#pragma once

#include <vector>

#include "methods/frame.h"

namespace component::methods {

// The methods whose class flags are untouched.
inline constexpr std::int16_t kNoClassFlag = -1;

struct MethodRow {
  const wchar_t* name;
  const wchar_t* label;  // nullptr: no label call ("" is a label: the empty string)
  const wchar_t* help;   // nullptr: no help call
  // With a flag, the attribute procedure clears all eleven class flags and sets this one.
  std::int16_t class_flag;
  // Validity rule, evaluated afresh by the attribute and the validity procedure; nullptr leaves the host's
  // default validity.
  bool (*validity)(const Kernel&);
  Body body;
};

// The 13 methods in registration order.
const std::vector<MethodRow>& method_rows();
const MethodRow* find_method(std::wstring_view name);

}  // namespace component::methods
