// Helpers of the variable tests: the requests on a registered variable object and reading a recorded
// call sequence.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_host.h"

namespace variables_test {

using host::Variant;
using nlohmann::json;
using qirtest::TestHost;
using qirtest::utf8;

inline Variant i2(int v) { return Variant(static_cast<std::int16_t>(v)); }
inline Variant i4(int v) { return Variant(static_cast<std::int32_t>(v)); }

// The attribute request alone, on the registered object.
inline void compute_attributes(TestHost& host, const std::wstring& name) {
  auto object = host.variable(name);
  host.model().ComputeVarAttrs(host.kernel(), host.component_model(), name, object);
}

// The recorded calls of one attribute request.
inline std::vector<std::string> attribute_calls(TestHost& host, const std::wstring& name) {
  return host.trace([&] { compute_attributes(host, name); }, name);
}

// The recorded calls that start with one of the prefixes, in call order.
inline std::vector<std::string> calls_starting(const std::vector<std::string>& calls,
                                               std::initializer_list<std::string> prefixes) {
  std::vector<std::string> kept;
  for (const auto& call : calls) {
    for (const auto& prefix : prefixes) {
      if (call.rfind(prefix, 0) == 0) {
        kept.push_back(call);
        break;
      }
    }
  }
  return kept;
}

// Position of the first call starting with `prefix`; calls.size() when there is none.
inline std::size_t first_call(const std::vector<std::string>& calls, const std::string& prefix) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(prefix, 0) == 0) return i;
  }
  return calls.size();
}

// Position of the last call starting with `prefix`; calls.size() when there is none.
inline std::size_t last_call(const std::vector<std::string>& calls, const std::string& prefix) {
  for (std::size_t i = calls.size(); i-- > 0;) {
    if (calls[i].rfind(prefix, 0) == 0) return i;
  }
  return calls.size();
}

// The values of a type's entries (or bits), in the order they were added.
inline std::vector<int> values_of(const json& list) {
  std::vector<int> values;
  for (const auto& entry : list) values.push_back(entry["value"].get<int>());
  return values;
}

inline const json& entry_with_value(const json& list, int value) {
  for (const auto& entry : list) {
    if (entry["value"].get<int>() == value) return entry;
  }
  static const json none;
  ADD_FAILURE() << "no entry " << value;
  return none;
}

// The default (first) segment of a multi-language text.
inline std::string default_segment(const std::string& text) { return text.substr(0, text.find('|')); }

// The reset of the 13 class flags, ascending, followed by the given flags set true.
inline std::vector<std::string> class_calls(std::initializer_list<int> flags) {
  std::vector<std::string> calls;
  for (int flag = 0; flag <= 12; ++flag) calls.push_back("IVariableClass.Flag(" + std::to_string(flag) + ", false)");
  for (int flag : flags) calls.push_back("IVariableClass.Flag(" + std::to_string(flag) + ", true)");
  return calls;
}

}  // namespace variables_test
