/*
 * Holds the known languages, the language of the host's errors and the choice of a text's segment.
 * Parsing `--lang` fills the caller's string and, for a known language, also a function-local
 * static that host_language() reads.
 */
#include "tools/qirhost/languages.h"

#include "qirhart/runtime/language.h"
#include "qirhart/text.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {
namespace {

constexpr const char* kLanguages[] = {"en", "de", "fr", "it", "kt"};

bool known_language(const std::string& language) {
  for (const char* known : kLanguages)
    if (language == known) return true;
  return false;
}

std::string& errors_language() {
  static std::string language = kDefaultLanguage;
  return language;
}

}  // namespace

void add_language_option(CLI::App& command, std::string& language, const std::string& what) {
  command.add_option("--lang", language, what + ": en (default), de, fr, it or kt")->each([](const std::string& given) {
    // An unknown value is not refused here: it leaves the errors' language as it was, and
    // check_language throws for it.
    if (known_language(given)) errors_language() = given;
  });
}

const std::string& host_language() { return errors_language(); }

void check_language(const std::string& language) {
  if (!known_language(language)) throw UsageError("unknown language " + language + " (en, de, fr, it or kt)");
}

std::string text_in(const std::optional<host::WText>& text, const std::string& language) {
  if (!text) return {};
  // A text of nothing but spaces ends up as "".
  std::string chosen = qirhart::utf8(qirhart::runtime::select_language(*text, language));
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  return chosen;
}

}  // namespace qirhost
