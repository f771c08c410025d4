// Choosing one language from a multi-language text.
//
// A multi-language text holds its default text first, then segments each opened by a marker: "|fr|",
// "|de|", "|kt|", "|it|", "|en|" (two letters between bars), or "|049" (a country code: German). A text may
// also begin with a marker ("|en|..."); its first segment is then the default.
#pragma once

#include <string_view>
#include <vector>

#include "host/values.h"

namespace qirhart::runtime {

// The segment of `language` ("en", "de", "fr", "kt", "it"), or the default (first) segment when the text
// has none (or an empty one) in that language. A text without markers comes back whole. In the romanised
// Japanese ("kt") segments the brackets ".b." and ".e." around passages in Latin letters are dropped.
host::WText select_language(std::wstring_view text, std::string_view language);

// The options of a selection list: the text split at ";".
std::vector<host::WText> split_options(std::wstring_view options);

}  // namespace qirhart::runtime
