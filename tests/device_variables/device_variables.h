// Helpers shared by the tests of the device's own variables: values as the host holds them, the requests
// on a variable's registered object, and reading a recorded call sequence.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_host.h"

namespace device_variables {

using host::Variant;
using nlohmann::json;

// Host values of several widths: comparisons must go by value whatever the width.
inline Variant empty() { return Variant(); }
inline Variant i1(int v) { return Variant(static_cast<std::uint8_t>(v)); }
inline Variant i2(int v) { return Variant(static_cast<std::int16_t>(v)); }
inline Variant i4(int v) { return Variant(static_cast<std::int32_t>(v)); }
inline Variant r8(double v) { return Variant(v); }

using Values = std::vector<std::pair<std::wstring, Variant>>;

inline std::string describe(const Values& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    if (!out.empty()) out += ", ";
    out += qirtest::utf8(name) + "=";
    if (host::is_empty(value)) {
      out += "(empty)";
    } else {
      out += std::to_string(host::to_double(value));
    }
  }
  return out.empty() ? "(no values)" : out;
}

inline void set_values(qirtest::TestHost& host, const Values& values) {
  for (const auto& [name, value] : values) host.set_value(name, value);
}

// The attribute request alone, on the registered object.
inline void compute_attributes(qirtest::TestHost& host, const std::wstring& name) {
  auto object = host.variable(name);
  host.model().ComputeVarAttrs(host.kernel(), host.component_model(), name, object);
}

// The validity request alone, on the registered object; answers what the data model returns.
inline bool compute_validity(qirtest::TestHost& host, const std::wstring& name) {
  auto object = host.variable(name);
  return host::from_vbool(host.model().ComputeVarValidity(host.kernel(), host.component_model(), name, object));
}

// The values of a type's entries, in the order they were added.
inline std::vector<int> entry_values(const json& variable) {
  std::vector<int> values;
  for (const auto& entry : variable["type"]["entries"]) values.push_back(entry["value"].get<int>());
  return values;
}

inline std::string entry_description(const json& variable, int value) {
  for (const auto& entry : variable["type"]["entries"]) {
    if (entry["value"].get<int>() == value) return entry["description"].get<std::string>();
  }
  ADD_FAILURE() << "no entry " << value;
  return {};
}

// The recorded calls whose text starts with one of the prefixes, in call order.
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

// The recorded call that makes a reference to variable `name` (the first step of every read).
inline std::string reference_to(const std::string& name) { return "IItemRef.Set(\"" + name + "\", 0)"; }

// The enumeration entries added ("add N") and the variables read ("read NAME") in call order: what a
// conditional entry list does, without the calls that fill each entry.
inline std::vector<std::string> entries_and_reads(const std::vector<std::string>& calls) {
  const std::string add = "IVariableType.AddEnumEntry(";
  const std::string read = "IItemRef.Set(\"";
  std::vector<std::string> steps;
  for (const auto& call : calls) {
    if (call.rfind(add, 0) == 0) {
      steps.push_back("add " + call.substr(add.size(), call.find(',') - add.size()));
    } else if (call.rfind(read, 0) == 0 && call.size() > 4 && call.compare(call.size() - 4, 4, ", 0)") == 0) {
      steps.push_back("read " + call.substr(read.size(), call.find('"', read.size()) - read.size()));
    }
  }
  return steps;
}

}  // namespace device_variables
