/*
 * Resolves typed text to registered items and, where that fails, builds the error that suggests
 * near matches. existing_item tries the exact name, then the label, and only then throws what
 * unknown_name or shared_label has built. Labels are compared whole with their case folded, while
 * suggestions use an edit distance limited by the length of the typed text. The label steps work
 * on the list from known_items, which computes item states, so an exact name avoids that work.
 */
#include "tools/qirhost/engine/item_lookup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/languages.h"

namespace qirhost {
namespace {

// The characters are passed as unsigned char because tolower is undefined for negative values,
// which bytes beyond ASCII can have.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Letters inserted, dropped, changed or two side by side swapped ("wrtie" is one from "write").
std::size_t edit_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i bytes of a and the first j of b. The first row and
  // column compare with an empty text, so they simply count up. A letter that takes two bytes in
  // UTF-8 can count as two changes.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped cost one step instead of two: for "wrtie" and "write", d[4][4]
      // becomes d[2][2] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// How far `candidate` is from what was typed (lower case): its edit distance, or the tolerance for a name
// that holds what was typed or starts with it misspelt; nothing when it is further than the tolerance.
std::optional<std::size_t> closeness(const std::string& wanted, const std::string& name) {
  // With integer division, up to 7 typed bytes allow a distance of 1, 8 to 11 allow 2, and 12
  // allow 3.
  const std::string candidate = lowered(name);
  // A few letters apart for a long name, fewer for a short one.
  const std::size_t tolerance = std::max<std::size_t>(1, wanted.size() / 4);
  std::size_t distance = edit_distance(wanted, candidate);
  // Under four typed bytes only the plain distance counts, since so short a text would be found
  // inside too many names.
  if (distance > tolerance && wanted.size() >= 4) {
    // "damping" for flow_damping_value: a part of the name; "flow_dampng": the start of it, misspelt.
    if (candidate.find(wanted) != std::string::npos) distance = tolerance;
    // substr stops at the end of a shorter candidate. "flow_dampng" has 11 bytes and a tolerance
    // of 2; it is 7 away from the whole of flow_damping_value but 2 away from its first 11 bytes,
    // so it is accepted with 2.
    const std::size_t start = edit_distance(wanted, candidate.substr(0, wanted.size()));
    if (start <= tolerance) distance = std::min(distance, start);
  }
  if (distance > tolerance) return std::nullopt;
  return distance;
}

// A label's letters in one case: ASCII and the Latin letters of the component's languages.
std::wstring folded(const std::string& text) {
  // Works on wide characters, so that an accented letter is one unit. Capitals lie 0x20 below
  // their small letters in both ranges, for example 0xC4 and 0xE4; 0xD7 is the multiplication
  // sign, which has no small form.
  std::wstring wide = qirhart::wide(text);
  for (wchar_t& c : wide)
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
  return wide;
}

}  // namespace

// Sorting the pairs puts equal distances in alphabetical order, so the result does not depend on
// the order of known.
std::vector<std::string> closest_names(const std::string& typed, const std::vector<std::string>& known,
                                       std::size_t at_most) {
  std::vector<std::pair<std::size_t, std::string>> close;
  const std::string wanted = lowered(typed);
  for (const auto& name : known)
    if (auto distance = closeness(wanted, name)) close.emplace_back(*distance, name);
  std::sort(close.begin(), close.end());
  std::vector<std::string> names;
  for (const auto& entry : close) {
    if (names.size() == at_most) break;
    names.push_back(entry.second);
  }
  return names;
}

// Arrays, collections and numbers that are no kind at all, such as -1, share the word "item".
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

// Builds the error and returns it; throwing is left to the caller. Without a close match the
// message ends after saying that there is no such item.
BadInput unknown_name(const std::string& name, std::int16_t kind, const std::vector<KnownItem>& known,
                      const std::string& language) {
  std::string message = say(Phrase::kComponentHasNo, language, {say(no_such(kind), language), name});
  // Names before labels as close: a name is what a script should keep.
  struct Close {
    std::size_t distance;
    bool label;
    std::string shown;
    bool operator<(const Close& other) const {
      return std::tie(distance, label, shown) < std::tie(other.distance, other.label, other.shown);
    }
  };
  const std::string wanted = lowered(name);
  std::vector<Close> close;
  for (const auto& item : known) {
    const auto by_name = closeness(wanted, item.name);
    // A label is measured in the session's language and in the default one, and the smaller
    // distance counts. The suggestion still shows the label in the session's language, which is
    // the one a lookup accepts.
    auto by_label = item.label.empty() ? std::nullopt : closeness(wanted, item.label);
    if (const auto by_default =
            item.default_label.empty() || item.label.empty() ? std::nullopt : closeness(wanted, item.default_label);
        by_default && (!by_label || *by_default < *by_label))
      by_label = by_default;
    // Each item is suggested at most once, by its name or by its label, and on equal distance by
    // its name.
    if (by_name && (!by_label || *by_name <= *by_label))
      close.push_back({*by_name, false, item.name});
    else if (by_label)
      close.push_back({*by_label, true, "\"" + item.label + "\" (" + item.name + ")"});
  }
  std::sort(close.begin(), close.end());
  if (close.size() > 3) close.resize(3);
  std::string suggested;
  // The first suggestion has no separator and the last of several gets the "or" phrase, so three
  // read as a, b or c and a single one stands alone.
  for (std::size_t i = 0; i < close.size(); ++i)
    suggested += (i == 0 ? "" : i + 1 == close.size() ? say(Phrase::kOr, language) : ", ") + close[i].shown;
  if (!close.empty()) message += say(Phrase::kDidYouMean, language, {suggested});
  return BadInput(message);
}

// Only variables, methods and menus have a label read from their state. Items of other kinds, and
// items without a state, are still listed by name so that they can be suggested.
std::vector<KnownItem> known_items(qirhart::Session& host, std::int16_t kind, const std::string& language) {
  std::vector<KnownItem> known;
  for (const auto& item : host.items()) {
    if (item.kind != kind) continue;
    std::optional<host::WText> label;
    switch (kind) {
      case host::kVariableRef:
        if (auto state = qirhart::computed_state<qirhart::VariableState>(host, item.name, kind)) label = state->label;
        break;
      case host::kMethodRef:
        if (auto state = qirhart::computed_state<qirhart::MethodState>(host, item.name, kind)) label = state->label;
        break;
      case host::kMenuRef:
        if (auto state = qirhart::computed_state<qirhart::MenuState>(host, item.name, kind)) label = state->label;
        break;
      default: break;
    }
    known.push_back({qirhart::utf8(item.name), text_in(label, language), text_in(label, kDefaultLanguage)});
  }
  return known;
}

// Items without a label are skipped, so an empty typed text matches nothing. The names are sorted,
// which gives the message about a shared label a fixed order.
std::vector<std::string> labelled(const std::string& typed, const std::vector<KnownItem>& known) {
  const std::wstring wanted = folded(typed);
  std::vector<std::string> names;
  for (const auto& item : known)
    if (!item.label.empty() && folded(item.label) == wanted) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

BadInput shared_label(const std::string& typed, const std::vector<std::string>& names, const std::string& language) {
  std::string listed;
  for (const auto& name : names) listed += (listed.empty() ? "" : ", ") + name;
  return BadInput(say(Phrase::kSharedLabel, language, {typed, listed}));
}

host::WText existing_item(qirhart::Session& host, const std::string& typed, std::int16_t kind,
                          const std::string& language) {
  const host::WText wide_name = qirhart::wide(typed);
  if (host.item(wide_name, kind)) return wide_name;
  // A label with the quotes a shell would have taken ("PV Damp"=2.5 inside single quotes).
  const bool quoted = typed.size() > 2 && typed.front() == '"' && typed.back() == '"';
  const std::string label = quoted ? typed.substr(1, typed.size() - 2) : typed;
  const auto known = known_items(host, kind, language);
  const auto names = labelled(label, known);
  if (names.size() == 1) return qirhart::wide(names.front());
  if (names.size() > 1) throw shared_label(label, names, language);
  throw unknown_name(typed, kind, known, language);
}

}  // namespace qirhost
