// A variable as data: one row per variable, interpreted by the variable engine into host calls.
//
// A row holds the constant attributes of the definition. The few attributes that depend on other
// variables' current values are small functions beside the row (the hooks below); each reads what it
// needs through the kernel at the moment the engine calls it, so nothing is cached between requests.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "items/common/procedure.h"

namespace component::variables {

// Type kind codes written with IVariableType.Kind.
enum class Kind : std::int16_t {
  Float = 0,
  Integer = 2,
  Unsigned = 3,
  Enumerated = 4,
  BitEnumerated = 5,
  Index = 6,
  PackedAscii = 8,
  Date = 11,
};

// Handling a definition states. Default: the procedure leaves the host's handling untouched.
enum class Handling { Default, ReadOnly, WriteOnly, ReadWrite };

// Limits keep the variant type of the definition's literal: write them with these helpers.
inline Variant i2(std::int16_t v) { return Variant(v); }
inline Variant i4(std::int32_t v) { return Variant(v); }
inline Variant r8(double v) { return Variant(v); }

// One enumeration entry. With `borrowed_from` set, the description is copied at request time from the
// entry of the same value of that code-table variable and `description` is ignored.
struct EnumEntry {
  std::int32_t value = 0;
  const wchar_t* description = L"";
  const wchar_t* help = L"";
  const wchar_t* borrowed_from = nullptr;
};

struct OutputClass {
  std::int16_t kind = 0;  // 0 dynamic variable, 2 analog output, 3 all outputs
  bool manual = false;
  bool bad = false;
};

// One bit of a bit enumeration. `status_class` false: the entry carries no status class set at all
// (an empty reference instead of a new object), as the device flags do.
struct BitEntry {
  std::int32_t bit = 0;
  const wchar_t* description = L"";
  std::vector<std::int16_t> status_flags = {};
  std::vector<OutputClass> output_classes = {};
  const wchar_t* borrowed_from = nullptr;
  bool status_class = true;
};

// What an attribute or validity hook works on.
struct Context {
  const Kernel& kernel;
  const Model& model;
  const Ptr<host::IVariable>& variable;
};

// Adds one enumeration entry the way the engine adds the row's own entries.
using AddEntry = std::function<void(const EnumEntry&)>;

struct Hooks {
  // Validity rule of a conditionally valid variable. The validity procedure, and the attribute procedure
  // as its first step, set validity true and then the rule's result.
  bool (*validity)(const Context&) = nullptr;
  // Conditional label, written after the row's label (the row's label is the default written first).
  const wchar_t* (*label)(const Context&) = nullptr;
  // Conditional handling: the engine resets both flags, then sets what this returns.
  Handling (*handling)(const Context&) = nullptr;
  // Conditional enumeration entries, added after the row's own entries; may read governing variables
  // between adds.
  void (*entries)(const Context&, const AddEntry& add) = nullptr;
  // Conditional formats and limits, written after the five defaults in place of the row's formats and
  // limits.
  void (*formats_and_limits)(const Context&, host::IVariableType& type) = nullptr;
};

struct TypeDef {
  Kind kind = Kind::Float;
  std::int16_t size = 0;  // 0: not written (FLOAT)
  // Display and edit format replacing the "%G" defaults; nullptr keeps the default.
  const wchar_t* display_format = nullptr;
  const wchar_t* edit_format = nullptr;
  std::optional<Variant> min = std::nullopt;  // index 0
  std::optional<Variant> max = std::nullopt;  // index 0
  // MaxEnumValue for ENUMERATED (the definition's value, not computed); MaxBitValue for BIT_ENUMERATED.
  std::int32_t max_value = 0;
  std::vector<EnumEntry> entries = {};
  std::vector<BitEntry> bits = {};
  const wchar_t* indexed_array = nullptr;  // INDEX
};

struct VariableRow {
  const wchar_t* name;
  const wchar_t* label = nullptr;  // nullptr: no label call
  const wchar_t* help = nullptr;   // nullptr: no help call
  std::vector<std::int16_t> class_flags = {};  // set true in this order after all 13 were cleared
  Handling handling = Handling::Default;
  const wchar_t* unit = nullptr;  // constant unit text
  std::vector<const wchar_t*> edit_actions = {};
  std::vector<const wchar_t*> read_actions = {};
  TypeDef type = {};
  Hooks hooks = {};
};

// The rows of each group, in registration order within the group.
const std::vector<VariableRow>& universal_rows();       // the 45 universal variables, code tables included
const std::vector<VariableRow>& flow_rows();            // flow measurement variables
const std::vector<VariableRow>& output_rows();          // output, batching and operation variables
const std::vector<VariableRow>& reserved_rows();        // reserved and internal variables

}  // namespace component::variables
