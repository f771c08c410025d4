// Values written as an engineer types them on the command line: `3` an integer (16-bit when it fits,
// 32-bit otherwise), `2.5` a double, `"text"` a text, nothing at all the empty value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/values.h"

namespace qirhart {

// nullopt when the text is none of the forms (an integer beyond 32 bits, a bare word, an unclosed quote).
std::optional<host::Variant> parse_value(std::string_view text);

struct Assignment {
  host::WText name;
  host::Variant value;
};
// `NAME=VALUE`; nullopt without '=' or with an empty name or a malformed value.
std::optional<Assignment> parse_assignment(std::string_view text);

// A value in the same forms, for messages and prompts.
std::string value_text(const host::Variant& value);

}  // namespace qirhart
