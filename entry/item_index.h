// Which kind of item a name belongs to: the lookup behind every compute request.
#pragma once

#include <optional>
#include <string_view>

#include "host/kinds.h"

namespace component {

// The kind of the item registered under exactly this name (case-sensitive), if any.
std::optional<host::RefKind> kind_of_item(std::wstring_view name);

inline bool is_item_of_kind(std::wstring_view name, host::RefKind kind) { return kind_of_item(name) == kind; }

}  // namespace component
