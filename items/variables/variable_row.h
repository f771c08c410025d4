// A variable as data: one row per variable, interpreted by the variable engine into host calls.
//
// A row holds the constant attributes of the definition. The few attributes that depend on other
// variables' current values are small functions beside the row (the hooks below); each reads what it
// needs through the kernel at the moment the engine calls it, so nothing is cached between requests.
//
// The attribute procedure (engine.cpp, fill_attributes) makes its host calls in this order; each step
// only where the row gives the attribute:
//   1. validity (hooks.validity set): SetValidity(true), then hooks.validity runs, then SetValidity(its
//      result). It comes first so that an attribute request leaves the validity current.
//   2. label: Label(row.label); then, with hooks.label, the hook runs and Label(its result) follows.
//   3. help: Help(row.help).
//   4. class (unless class_after_type): IVariable.Class, flags 0..12 false in ascending order, then the
//      row's class_flags true in the row's order.
//   5. handling (row.handling not Default, or hooks.handling set): Handling(0,false), Handling(1,false);
//      then hooks.handling runs (after the reset, so its reads follow it); then ReadOnly sets 1,
//      WriteOnly sets 0, ReadWrite sets 1 then 0 (a hook answering Default leaves both cleared).
//   6. unit: Unit(row.unit).
//   7. actions: a new INameList with a new (method, 4) reference per name, EditActions(list, 1, 0);
//      then the same for read_actions with ReadActions(list, 1, 0).
//   8. type. FLOAT and INTEGER: SetType(new IVariableType) first; all kinds then work on IVariable.Type:
//      Kind, Size (every kind but FLOAT), then
//      - FLOAT, INTEGER, UNSIGNED_INTEGER: ScalingFactor(i2 1), DisplayFormat("%G"), EditFormat("%G"),
//        AuxiliarySetting(0); then hooks.formats_and_limits runs if set, otherwise the row's
//        display_format, edit_format, MinValue(0, min), MaxValue(0, max), each where given;
//      - ENUMERATED: MaxEnumValue(max_value), the row's entries in order, then hooks.entries runs and
//        adds its entries through `add` at the moment it calls it;
//      - BIT_ENUMERATED: MaxBitValue(max_value), the row's bits in order;
//      - INDEX: the array indexed_array (kind 8) through IKernel.Array, AsItem, AsArray,
//        SetIndexedArray; SetIndexValues(new list); Add(index) for each element in list order;
//      - PACKED_ASCII, DATE: nothing more.
//   9. class, here instead of step 4 where class_after_type is set (the code tables).
// Borrowed descriptions are read from the code table when the entry is added (IKernel.Variable, AsItem,
// AsVariable, Type, EnumEntry(value), DescriptionText); the borrowed entry's help is empty.
// The validity procedure (fill_validity) leaves the object untouched without hooks.validity, otherwise
// it makes step 1 alone. A host error in any step ends the request; what was written stays written.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "items/common/procedure.h"

namespace component::variables {

using host::TypeKind;
using namespace host::class_flags;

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
  TypeKind kind = TypeKind::Float;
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
  const wchar_t* label = nullptr;           // nullptr: no label call
  const wchar_t* help = nullptr;            // nullptr: no help call
  std::vector<ClassFlag> class_flags = {};  // set true in this order after all 13 were cleared
  Handling handling = Handling::Default;
  const wchar_t* unit = nullptr;  // constant unit text
  std::vector<const wchar_t*> edit_actions = {};
  std::vector<const wchar_t*> read_actions = {};
  TypeDef type = {};
  Hooks hooks = {};
  // The code tables write their class after their entries (step 9 above instead of step 4).
  bool class_after_type = false;
};

// The rows of each group, in registration order within the group.
const std::vector<VariableRow>& universal_rows();  // the 45 universal variables, code tables included
const std::vector<VariableRow>& device_rows();     // the device's own variables: flow, outputs, operation
const std::vector<VariableRow>& reserved_rows();   // reserved and internal variables

// The groups in registration order: their rows, one after the other, are the variables as registered.
inline std::array<const std::vector<VariableRow>*, 3> variable_groups() {
  return {&universal_rows(), &device_rows(), &reserved_rows()};
}

}  // namespace component::variables
