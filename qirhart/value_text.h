// Values written as an engineer types them on the command line: `3` an integer (16-bit when it fits,
// 32-bit otherwise), `2.5` a double, `"text"` a text, nothing at all the empty value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/values.h"

namespace qirhart {

// nullopt when the text is none of the forms (an integer beyond 32 bits, a bare word, an unclosed quote).
std::optional<host::Variant> parse_value(std::string_view text);

struct Assignment {
  host::WText name;
  host::Variant value;
};
// An enumeration's entries: each code with its text.
using EntryTexts = std::vector<std::pair<std::int32_t, host::WText>>;

// The code of the entry `typed` names: its text as written, else its text in any case or, for a unit, its
// symbol as people write it ("m3/h" or "m³/h" for "Cum/h", "cm3/min" for "cc/min", "°C" for "degC"),
// as long as that names one entry alone ("ml/d" names none where both "ML/d" and "mL/d" are entries).
std::optional<std::int32_t> entry_code(std::string_view typed, const EntryTexts& entries);

// parse_value for a variable with these entries: an entry's text or symbol is its code.
std::optional<host::Variant> parse_value(std::string_view text, const EntryTexts& entries);

// `NAME=VALUE`; nullopt without '=' or with an empty name or a malformed value.
std::optional<Assignment> parse_assignment(std::string_view text);

// A value in the same forms, for messages and prompts.
std::string value_text(const host::Variant& value);

}  // namespace qirhart
