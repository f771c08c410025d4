// The languages qirhost shows the component's texts in (`--lang`): a multi-language text gives the segment
// of the chosen language, and its default (first) segment when it has none in that language.
#pragma once

#include <optional>
#include <string>

#include "host/values.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

inline constexpr const char* kDefaultLanguage = "en";

// `--lang`, English unless asked, so that what a script reads never depends on the machine's settings.
// A language the host knows, given there, becomes the language of the host's errors too.
void add_language_option(CLI::App& command, std::string& language, const std::string& what);
// The language the host words its errors in: the one `--lang` named, else English. The workbench, which
// serves pages in several languages at once, never changes it.
const std::string& host_language();
// Throws UsageError naming the languages there are when `language` is none of them.
void check_language(const std::string& language);

// The segment of `language` of a whole multi-language text (the romanised Japanese without the brackets
// around its Latin passages), UTF-8, without trailing blanks; "" for none.
std::string text_in(const std::optional<host::WText>& text, const std::string& language);

}  // namespace qirhost
