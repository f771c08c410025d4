/*
 * Binds `--lang` to a caller's string. Parsing accepts whatever is given, so a subcommand calls
 * check_language before it uses the value.
 */
#include "tools/qirhost/language_option.h"

namespace qirhost {

void add_language_option(CLI::App& command, std::string& language, const std::string& what) {
  command.add_option("--lang", language, what + ": en (default), de, fr, it or kt");
}

void check_language(const std::string& language) {
  for (const char* known : {"en", "de", "fr", "it", "kt"})
    if (language == known) return;
  throw UsageError("unknown language " + language + " (en, de, fr, it or kt)");
}

}  // namespace qirhost
