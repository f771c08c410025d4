// The languages qirhost shows the component's texts in (`--lang`): a multi-language text gives the segment
// of the chosen language, and its default (first) segment when it has none in that language.
#pragma once

#include <optional>
#include <string>

#include "host/values.h"

namespace qirhost {

inline constexpr const char* kDefaultLanguage = "en";

// Throws UsageError naming the languages there are when `language` is none of them.
void check_language(const std::string& language);

// The segment of `language` of a whole multi-language text, UTF-8, without trailing blanks; "" for none.
std::string text_in(const std::optional<host::WText>& text, const std::string& language);

// The `kt` segments set Latin designations (unit symbols, model numbers) between ".b." and ".e.", for a
// host that switches scripts there; printed in one script, the marks go and the designation stays. Texts of
// other languages come back as they are.
std::string without_script_marks(std::string text, const std::string& language);

}  // namespace qirhost
