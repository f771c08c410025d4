// The names of the component's items by kind, in registration order.
#pragma once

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
const std::vector<NamedItem>& relation_names();           // 17: 14 refresh, 3 unit
const std::vector<std::wstring_view>& array_names();       // 4
const std::vector<std::wstring_view>& collection_names();  // 3

}  // namespace component
