#include "qirhart/runtime/language.h"

#include <cwctype>
#include <optional>

namespace qirhart::runtime {
namespace {

struct Segment {
  std::wstring language;  // empty for an unmarked leading segment
  std::wstring_view text;
};

// Country codes that stand for a language in the device's own texts.
std::wstring language_of_code(std::wstring_view code) {
  if (code == L"049") return L"de";
  return L"#" + std::wstring(code);
}

// The marker starting at `at` (a '|'): its language and its length, or nothing when the bar is text.
std::optional<std::pair<std::wstring, std::size_t>> marker_at(std::wstring_view text, std::size_t at) {
  auto lower = [&](std::size_t i) { return i < text.size() && text[i] >= L'a' && text[i] <= L'z'; };
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= L'0' && text[i] <= L'9'; };
  if (lower(at + 1) && lower(at + 2) && at + 3 < text.size() && text[at + 3] == L'|') {
    return std::make_pair(std::wstring(text.substr(at + 1, 2)), std::size_t{4});
  }
  if (digit(at + 1) && digit(at + 2) && digit(at + 3)) {
    return std::make_pair(language_of_code(text.substr(at + 1, 3)), std::size_t{4});
  }
  return std::nullopt;
}

std::vector<Segment> segments_of(std::wstring_view text) {
  std::vector<Segment> segments;
  std::wstring language;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'|') continue;
    auto marker = marker_at(text, i);
    if (!marker) continue;
    if (i > 0 || !language.empty()) segments.push_back({language, text.substr(start, i - start)});
    language = marker->first;
    start = i + marker->second;
    i = start - 1;
  }
  segments.push_back({language, text.substr(start)});
  return segments;
}

// The romanised Japanese texts bracket a passage kept in Latin letters between ".b." and ".e." (".b.PV
// .e.dannpinngu"): the passage is shown as it is, the brackets are not.
host::WText without_latin_markers(std::wstring_view text) {
  host::WText shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'.' && i + 2 < text.size() && (text[i + 1] == L'b' || text[i + 1] == L'e') && text[i + 2] == L'.') {
      i += 2;
      continue;
    }
    shown.push_back(text[i]);
  }
  return shown;
}

}  // namespace

host::WText select_language(std::wstring_view text, std::string_view language) {
  std::wstring wanted(language.begin(), language.end());
  auto segments = segments_of(text);
  for (const Segment& s : segments) {
    // An empty segment says nothing in that language: the default says it instead.
    if (s.language == wanted && !s.text.empty())
      return s.language == L"kt" ? without_latin_markers(s.text) : host::WText(s.text);
  }
  return host::WText(segments.front().text);
}

std::vector<host::WText> split_options(std::wstring_view options) {
  std::vector<host::WText> result;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = options.find(L';', start);
    result.emplace_back(options.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  return result;
}

}  // namespace qirhart::runtime
