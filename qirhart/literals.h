// Texts and numbers written as literals, the way the record of host calls and the host's messages show
// them: a text double-quoted with JSON's escapes, a double in its shortest form that reads back as the same
// double and keeps a decimal point or an exponent.
#pragma once

#include <string>
#include <string_view>

namespace qirhart {

// `"..."` with `\"`, `\\`, `\b`, `\f`, `\n`, `\r`, `\t` and `\u00XX` for the other control characters;
// everything else, non-ASCII letters included, stays as it is. A byte sequence that is not UTF-8 becomes
// U+FFFD, one for each maximal ill-formed part, so the result is always UTF-8.
std::string text_literal(std::string_view utf8_text);

// The shortest digits that read back as `value` (the closest such digits where several are as short),
// laid out as `1.0`, `2.5`, `0.0001`, `123456789012345.0`, and as `1e+16`, `1.5e-05`, `-3.25e+100` where
// that would take more than fifteen digits before, or more than three zeros after, the decimal point. A
// double never reads like an integer. A value that is no number (NaN, an infinity) reads `null`, as JSON
// has no form for it.
std::string number_literal(double value);

}  // namespace qirhart
