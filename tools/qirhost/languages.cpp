#include "tools/qirhost/languages.h"

#include "qirhart/runtime/language.h"
#include "qirhart/text.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

void check_language(const std::string& language) {
  for (const char* known : {"en", "de", "fr", "kt"}) {
    if (language == known) return;
  }
  throw UsageError("unknown language " + language + " (en, de, fr or kt)");
}

std::string text_in(const std::optional<host::WText>& text, const std::string& language) {
  if (!text) return {};
  std::string chosen = qirhart::utf8(qirhart::runtime::select_language(*text, language));
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  return chosen;
}

std::string without_script_marks(std::string text, const std::string& language) {
  if (language != "kt") return text;
  for (const char* mark : {".b.", ".e."})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.erase(at, 3);
  return text;
}

}  // namespace qirhost
