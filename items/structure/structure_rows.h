// Relations, reference arrays and collections as data: one row per item, texts beside it. The structure
// engine turns a row into host calls; nothing here talks to the host.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "items/common/procedure.h"

namespace component::structure {

using Names = std::vector<std::wstring_view>;

// Variables the host reads again after any of the triggers has been changed.
struct RefreshRelationRow {
  std::wstring_view name;
  Names refresh;
  Names triggers;
};

// The variable whose value is the engineering unit of the dependents.
struct UnitRelationRow {
  std::wstring_view name;
  std::wstring_view unit;
  Names dependents;
};

// An element reference written as a name.
struct Named {
  std::wstring_view name;
  host::RefKind kind;
};

// An element reference taken at request time from an element of another array; `at` is where a
// failed lookup is reported.
struct ElementOf {
  std::wstring_view array;
  std::int16_t index;
  SourcePosition at;
};

struct ElementRow {
  std::int32_t index;
  std::variant<Named, ElementOf> target;
  std::wstring_view description = L"";
  std::wstring_view help = L"";
};

// `help` null: the array has no help text and the host's is left alone.
struct ArrayRow {
  std::wstring_view name;
  const wchar_t* help;
  std::vector<ElementRow> elements;  // ascending index
};

struct MemberRow {
  std::wstring_view name;
  std::wstring_view variable;
  std::wstring_view description;
  std::wstring_view help;
};

// `label` or `help` null: the collection has none and the host's is left alone.
struct CollectionRow {
  std::wstring_view name;
  const wchar_t* label;
  const wchar_t* help;
  std::vector<MemberRow> members;
};

const std::vector<RefreshRelationRow>& refresh_relations();
const std::vector<UnitRelationRow>& unit_relations();
const std::vector<ArrayRow>& arrays();
const std::vector<CollectionRow>& collections();

// The row of that name, or null.
template <class Row>
const Row* find_row(const std::vector<Row>& rows, std::wstring_view name) {
  for (const auto& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace component::structure
