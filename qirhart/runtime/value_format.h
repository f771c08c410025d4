// Values as a prompt shows them.
#pragma once

#include <optional>
#include <string_view>

#include "host/values.h"

namespace qirhart::runtime {

// The value in a variable's display format: a printf conversion as the component writes it, with or
// without the leading percent sign (".2f", "5u", "+.5g", "%G"). An empty or unusable format shows the value
// as "%G" does; texts show as they are, the empty value as "".
host::WText format_value(const host::Variant& value, std::wstring_view display_format);

}  // namespace qirhart::runtime
