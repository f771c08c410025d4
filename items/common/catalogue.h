// The names of the component's items by kind, in registration order. Each kind's folder answers its names
// from its own table, so a name is written once, in the row that defines the item, and the data model
// registers exactly the items whose procedures it can run.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "host/kinds.h"

namespace component {

// An item's name with its kind, where one list holds items of more than one kind.
struct NamedItem {
  std::wstring_view name;
  host::RefKind kind;
};

const std::vector<std::wstring_view>& variable_names();    // 141
const std::vector<std::wstring_view>& command_names();     // 29
const std::vector<std::wstring_view>& menu_names();        // 32
const std::vector<std::wstring_view>& method_names();      // 13
const std::vector<NamedItem>& relation_names();            // 17: 14 refresh, 3 unit
const std::vector<std::wstring_view>& array_names();       // 4
const std::vector<std::wstring_view>& collection_names();  // 3

// The names of a table's rows, in the table's order.
template <class Row>
std::vector<std::wstring_view> names_of(const std::vector<Row>& rows) {
  std::vector<std::wstring_view> names;
  names.reserve(rows.size());
  for (const auto& row : rows) names.emplace_back(row.name);
  return names;
}

// The names of the rows of several tables, one table after the other.
template <class Row, std::size_t N>
std::vector<std::wstring_view> names_of(const std::array<const std::vector<Row>*, N>& tables) {
  std::vector<std::wstring_view> names;
  for (const auto* rows : tables) {
    for (const auto& row : *rows) names.emplace_back(row.name);
  }
  return names;
}

}  // namespace component
