#include "tools/qirhost/cli/terminal_user.h"

#include <charconv>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"

namespace qirhost {
namespace {

using qirhart::utf8;

std::string with_unit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " " + unit;
}

}  // namespace

std::optional<std::string> TerminalUser::read_line() {
  out_.flush();
  auto line = in_.next();
  if (line && !line->empty() && line->back() == '\r') line->pop_back();
  return line;
}

bool TerminalUser::acknowledge(const host::WText& text) {
  out_ << utf8(text) << "\n" << say(Phrase::kContinueOrAbort, settings_.language);
  auto line = read_line();
  return line && *line != "a";
}

bool TerminalUser::delay(std::int32_t, const host::WText& text) {
  out_ << utf8(text) << std::endl;
  return true;
}

std::optional<std::int32_t> TerminalUser::select(const host::WText& text, const std::vector<host::WText>& options) {
  const std::string& language = settings_.language;
  const std::string last = std::to_string(options.size() - 1);
  out_ << utf8(text) << "\n";
  for (std::size_t i = 0; i < options.size(); ++i) out_ << "  " << i << ": " << utf8(options[i]) << "\n";
  for (;;) {
    out_ << say(Phrase::kChoiceRange, language, {"0", last});
    auto line = read_line();
    if (!line || *line == "a") return std::nullopt;
    std::int32_t index = -1;
    auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), index);
    if (error != std::errc() || end != line->data() + line->size()) {
      out_ << say(Phrase::kNotAWholeNumber, language, {*line}) << "\n";
    } else if (index < 0 || index >= static_cast<std::int32_t>(options.size())) {
      out_ << say(Phrase::kNotAChoice, language, {*line, "0-" + last}) << "\n";
    } else {
      return index;
    }
  }
}

std::optional<host::Variant> TerminalUser::enter_value(const host::WText& text, const host::WText& variable,
                                                       const host::Variant& current, const host::WText& shown) {
  const std::string& language = settings_.language;
  const auto facts = settings_.facts ? settings_.facts(variable) : std::nullopt;
  out_ << utf8(text) << "\n";
  if (!facts) {
    out_ << utf8(variable) << " [" << utf8(shown) << "] (3, 2.5 or \"text\"; "
         << say(Phrase::kEmptyKeeps, language, {utf8(shown)}) << "): ";
  } else {
    if (facts->kind == EntryFacts::Kind::kChoice)
      for (const auto& [code, label] : facts->choices) out_ << "  " << code << ": " << label << "\n";
    const std::string now =
        host::is_empty(current) ? say(Phrase::kNoValueHeld, language) : with_unit(utf8(shown), facts->unit);
    out_ << (facts->label.empty() ? utf8(variable) : facts->label) << " [" << now << "] ("
         << entry_hint(*facts, language) << "; " << say(Phrase::kEmptyKeeps, language, {now}) << "): ";
  }
  for (;;) {
    auto line = read_line();
    if (!line) return std::nullopt;
    if (line->empty()) return current;
    auto answer = entry_answer(*line, facts, language);
    if (auto* value = std::get_if<host::Variant>(&answer)) return *value;
    out_ << say(Phrase::kAgain, language, {std::get<std::string>(answer)});
  }
}

void TerminalUser::show(const host::WText& text) { out_ << utf8(text) << std::endl; }

}  // namespace qirhost
