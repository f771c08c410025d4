#include "tools/qirhost/languages.h"

#include "qirhart/runtime/language.h"
#include "qirhart/text.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

void add_language_option(CLI::App& command, std::string& language, const std::string& what) {
  command.add_option("--lang", language, what + ": en (default), de, fr, it or kt");
}

void check_language(const std::string& language) {
  for (const char* known : {"en", "de", "fr", "it", "kt"})
    if (language == known) return;
  throw UsageError("unknown language " + language + " (en, de, fr, it or kt)");
}

std::string text_in(const std::optional<host::WText>& text, const std::string& language) {
  if (!text) return {};
  std::string chosen = qirhart::utf8(qirhart::runtime::select_language(*text, language));
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  return chosen;
}

}  // namespace qirhost
