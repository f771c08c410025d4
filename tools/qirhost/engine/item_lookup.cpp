/*
 * Checks the item names an engineer types and, when a name matches nothing, builds an error that
 * suggests near ones. The session is asked first; only on a miss are the registered names of the
 * wanted kind gathered, ranked by edit distance without regard to case, and put into an error
 * worded in the user's language. Nothing is kept between calls.
 */
#include "tools/qirhost/engine/item_lookup.h"

#include <algorithm>
#include <cctype>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/languages.h"

namespace qirhost {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Levenshtein distance with a single row: as round i begins, row[j] is the cost of turning the
// first i - 1 bytes of a into the first j of b. "flw" against "flow" gives 1.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, because the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> closest_names(const std::string& typed, const std::vector<std::string>& known,
                                       std::size_t at_most) {
  const std::string wanted = lowered(typed);
  // A few letters apart for a long name, fewer for a short one.
  const std::size_t tolerance = std::max<std::size_t>(1, wanted.size() / 4);
  std::vector<std::pair<std::size_t, std::string>> close;
  for (const auto& name : known) {
    const std::string candidate = lowered(name);
    std::size_t distance = edit_distance(wanted, candidate);
    // Typed text under four letters is compared only as a whole. "flow" is 6 edits from
    // "flow_value", beyond its tolerance of 1, but the start matches with 0 edits, so the name is
    // kept.
    if (distance > tolerance && wanted.size() >= 4) {
      // "damping" for flow_damping_value: a part of the name; "flow_dampng": the start of it, misspelt.
      if (candidate.find(wanted) != std::string::npos) distance = tolerance;
      const std::size_t start = edit_distance(wanted, candidate.substr(0, wanted.size()));
      if (start <= tolerance) distance = std::min(distance, start);
    }
    if (distance <= tolerance) close.emplace_back(distance, name);
  }
  // Pairs sort by distance, then by name, so equally close names come out alphabetically.
  std::sort(close.begin(), close.end());
  std::vector<std::string> names;
  for (const auto& entry : close) {
    if (names.size() == at_most) break;
    names.push_back(entry.second);
  }
  return names;
}

const char* kind_word(std::int16_t kind) {
  switch (kind) {
    case host::kVariableRef: return "variable";
    case host::kCommandRef: return "command";
    case host::kMenuRef: return "menu";
    case host::kMethodRef: return "method";
    case host::kRefreshRelationRef: return "refresh relation";
    case host::kUnitRelationRef: return "unit relation";
    default: return "item";
  }
}

namespace {

// "no variable": none of that kind, as the host's errors say it.
Phrase no_such(std::int16_t kind) {
  switch (kind) {
    case host::kVariableRef: return Phrase::kNoVariable;
    case host::kCommandRef: return Phrase::kNoCommand;
    case host::kMenuRef: return Phrase::kNoMenu;
    case host::kMethodRef: return Phrase::kNoMethod;
    case host::kRefreshRelationRef: return Phrase::kNoRefreshRelation;
    case host::kUnitRelationRef: return Phrase::kNoUnitRelation;
    default: return Phrase::kNoItem;
  }
}

}  // namespace

BadInput unknown_name(const std::string& name, std::int16_t kind, const std::vector<std::string>& known,
                      const std::string& language) {
  std::string message = say(Phrase::kComponentHasNo, language, {say(no_such(kind), language), name});
  const auto close = closest_names(name, known);
  std::string suggested;
  // Commas separate the names except before the last, where the language's own "or" phrase stands;
  // two names get only that phrase.
  for (std::size_t i = 0; i < close.size(); ++i)
    suggested += (i == 0 ? "" : i + 1 == close.size() ? say(Phrase::kOr, language) : ", ") + close[i];
  if (!close.empty()) message += say(Phrase::kDidYouMean, language, {suggested});
  return BadInput(message);
}

host::WText existing_item(qirhart::Session& host, const std::string& name, std::int16_t kind,
                          const std::string& language) {
  const host::WText wide_name = qirhart::wide(name);
  if (host.item(wide_name, kind)) return wide_name;
  std::vector<std::string> known;
  for (const auto& item : host.items())
    if (item.kind == kind) known.push_back(qirhart::utf8(item.name));
  throw unknown_name(name, kind, known, language);
}

}  // namespace qirhost
