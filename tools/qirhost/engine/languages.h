// The languages qirhost shows the component's texts in (`--lang`): a multi-language text gives the segment
// of the chosen language, and its default (first) segment when it has none in that language.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/values.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

inline constexpr const char* kDefaultLanguage = "en";

// The languages the host speaks, English (the default) first, and them as a sentence names them ("en, de,
// fr, it or kt"), the default marked by `default_mark` ("en (default), de, ...").
const std::vector<std::string>& host_languages();
std::string languages_listed(const std::string& default_mark = "");
bool is_known_language(const std::string& language);
// Throws BadInput naming the languages there are when `language` is none of them.
void check_language(const std::string& language);

// The segment of `language` of a whole multi-language text (the romanised Japanese without the brackets
// around its Latin passages), UTF-8, without trailing blanks; "" for none.
std::string text_in(const std::optional<host::WText>& text, const std::string& language);

}  // namespace qirhost
