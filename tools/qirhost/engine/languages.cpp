/*
 * Keeps the accepted language codes in one list, which both the check and the wording of its
 * refusal read. Picking a text's segment does not consult that list: the language goes to the
 * runtime's selection as it is.
 */
#include "tools/qirhost/engine/languages.h"

#include <algorithm>

#include "qirhart/runtime/language.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

const std::vector<std::string>& host_languages() {
  static const std::vector<std::string> languages{"en", "de", "fr", "it", "kt"};
  return languages;
}

std::string languages_listed(const std::string& default_mark) {
  const auto& languages = host_languages();
  std::string listed = languages.front() + default_mark;
  // The last code is joined with " or ": a mark of " (default)" gives "en (default), de, fr, it or
  // kt".
  for (std::size_t i = 1; i < languages.size(); ++i) listed += (i + 1 == languages.size() ? " or " : ", ") + languages[i];
  return listed;
}

bool is_known_language(const std::string& language) {
  const auto& languages = host_languages();
  return std::find(languages.begin(), languages.end(), language) != languages.end();
}

void check_language(const std::string& language) {
  if (!is_known_language(language)) throw BadInput("unknown language " + language + " (" + languages_listed() + ")");
}

// A missing text and one of blanks alone both give "", which label_or_name takes as no label.
std::string text_in(const std::optional<host::WText>& text, const std::string& language) {
  if (!text) return {};
  std::string chosen = qirhart::utf8(qirhart::runtime::select_language(*text, language));
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  return chosen;
}

}  // namespace qirhost
