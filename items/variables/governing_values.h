// Reading a governing variable inside a hook and comparing it with a constant of the definition.
//
// Every call reads the variable afresh (new reference, IKernel.Variable, IVariable.Value), also when a
// rule names the same variable twice: the host's value may be read through a different object each time,
// and the call sequence is part of what the host observes. An empty value compares as 0.
#pragma once

#include <initializer_list>
#include <string_view>

#include "items/variables/variable_row.h"

namespace component::variables {

inline bool value_is(const Context& c, std::wstring_view variable, std::int32_t constant) {
  return host::equal_values(current_value(c.kernel, variable), Variant(constant));
}

inline bool value_is_not(const Context& c, std::wstring_view variable, std::int32_t constant) {
  return !value_is(c, variable, constant);
}

inline bool value_at_least(const Context& c, std::wstring_view variable, std::int32_t constant) {
  return host::to_double(current_value(c.kernel, variable)) >= constant;
}

// Joining comparisons left to right without skipping any: the elements of a braced list are evaluated
// in order and all of them, so a lookup that fails late in an OR still fails the request.
inline bool any_of(std::initializer_list<bool> comparisons) {
  bool result = false;
  for (bool c : comparisons) result = result || c;
  return result;
}

inline bool all_of(std::initializer_list<bool> comparisons) {
  bool result = true;
  for (bool c : comparisons) result = result && c;
  return result;
}

}  // namespace component::variables
