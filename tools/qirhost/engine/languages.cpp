#include "tools/qirhost/engine/languages.h"

#include "qirhart/runtime/language.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {
namespace {

constexpr const char* kLanguages[] = {"en", "de", "fr", "it", "kt"};

}  // namespace

bool is_known_language(const std::string& language) {
  for (const char* known : kLanguages)
    if (language == known) return true;
  return false;
}

void check_language(const std::string& language) {
  if (!is_known_language(language)) throw BadInput("unknown language " + language + " (en, de, fr, it or kt)");
}

std::string text_in(const std::optional<host::WText>& text, const std::string& language) {
  if (!text) return {};
  std::string chosen = qirhart::utf8(qirhart::runtime::select_language(*text, language));
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  return chosen;
}

}  // namespace qirhost
