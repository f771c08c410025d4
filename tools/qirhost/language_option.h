// `--lang`: the language of the component's texts a subcommand shows. English unless asked, so that what a
// script reads never depends on the machine's settings.
#pragma once

#include <string>

#include "tools/qirhost/subcommands.h"

namespace qirhost {

void add_language_option(CLI::App& command, std::string& language, const std::string& what);
// Throws UsageError naming the languages there are.
void check_language(const std::string& language);

}  // namespace qirhost
