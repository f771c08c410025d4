/*
 * Puts questions to a user as lines of text on out_ and takes the answers from in_, with the fixed
 * phrases in the language of settings_. Every answer comes through read_line, and the end of the
 * input ends any question instead of repeating it. select and enter_value ask again until an
 * answer fits. enter_value looks up what is known of the variable through settings_.facts and
 * hands each line to entered, which gives back either the value or the text of a refusal to print
 * before the next try. An "a" aborts in acknowledge and select, but is an ordinary answer in
 * enter_value.
 */
#include "tools/qirhost/cli/terminal_user.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"

namespace qirhost {
namespace {

using qirhart::utf8;

// The stream's default format: six significant digits and no trailing zeros, so 100.0 becomes
// "100" and 1234567 becomes "1.23457e+06". It is for display only; entered compares against the
// limits themselves.
std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string with_unit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " " + unit;
}

// What kind of answer the entry takes: "a number from 0 to 100", the choices' numbers, text.
std::string hint(const EntryFacts& facts, const std::string& language) {
  switch (facts.kind) {
    case EntryFacts::Kind::kChoice: return say(Phrase::kOneOfTheChoices, language);
    case EntryFacts::Kind::kText: return say(Phrase::kText, language);
    case EntryFacts::Kind::kWholeNumber:
    case EntryFacts::Kind::kNumber: {
      const bool whole = facts.kind == EntryFacts::Kind::kWholeNumber;
      // The range is named only when both limits are known. A single limit is not hinted at, yet
      // entered still enforces it and names it in the refusal.
      if (facts.min && facts.max)
        return with_unit(say(whole ? Phrase::kAWholeNumberFromTo : Phrase::kANumberFromTo, language,
                             {number_text(*facts.min), number_text(*facts.max)}),
                         facts.unit);
      return say(whole ? Phrase::kAWholeNumber : Phrase::kANumber, language);
    }
  }
  return {};
}

// The codes alone, such as "0, 1, 4", for the refusal of a value that is not among them.
std::string choice_list(const EntryFacts& facts) {
  std::string list;
  for (const auto& [value, text] : facts.choices) list += (list.empty() ? "" : ", ") + std::to_string(value);
  return list;
}

}  // namespace

// Flushes first because prompts end without a newline and could otherwise stay in the buffer while
// the user is waited for. A trailing carriage return is dropped, or "a" from input with CRLF line
// ends would not match as the abort answer.
std::optional<std::string> TerminalUser::read_line() {
  out_.flush();
  auto line = in_.next();
  if (line && !line->empty() && line->back() == '\r') line->pop_back();
  return line;
}

// Only a line that is exactly "a", or the end of the input, aborts; an empty line continues.
bool TerminalUser::acknowledge(const host::WText& text) {
  out_ << utf8(text) << "\n" << say(Phrase::kContinueOrAbort, settings_.language);
  auto line = read_line();
  return line && *line != "a";
}

// Shows the text at once and does not wait here; the duration is not used.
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
    // The whole line has to be the number: "2x" stops early, while " 2", "+2" and an empty line do
    // not parse, so all are asked again. "-1" does parse and is turned away by the range check
    // below.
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

// Holds the value if the line is acceptable, otherwise the refusal in the user's language. Without
// facts there is no check of kind or range, only that the line can be read and passes
// entry_refusal.
std::variant<host::Variant, std::string> TerminalUser::entered(const std::string& line,
                                                               const std::optional<EntryFacts>& facts) {
  const std::string& language = settings_.language;
  const bool text = facts && facts->kind == EntryFacts::Kind::kText;
  // Text needs no quotes where only text fits.
  // A choice by its text or unit symbol too, as everywhere values are read.
  qirhart::EntryTexts entries;
  if (facts && facts->kind == EntryFacts::Kind::kChoice)
    for (const auto& [code, label] : facts->choices) entries.emplace_back(code, qirhart::wide(label));
  // For a text entry, 12 without quotes becomes the text "12"; a line that opens with a quote is
  // still parsed as a quoted value.
  auto value =
      text && !line.starts_with('"') ? host::Variant(qirhart::wide(line)) : qirhart::parse_value(line, entries);
  const bool whole =
      facts && (facts->kind == EntryFacts::Kind::kWholeNumber || facts->kind == EntryFacts::Kind::kChoice);
  if (!value || (facts && !text && !host::is_number(*value)))
    return say(whole ? Phrase::kNotAWholeNumber : Phrase::kNotANumber, language, {line});
  if (facts && !text) {
    const double number = host::to_double(*value);
    // Judged by value, not by spelling: 3.0 passes as a whole number and 2.5 does not. The value
    // is returned as it was parsed, without conversion.
    if (whole && number != std::trunc(number)) return say(Phrase::kNotAWholeNumber, language, {line});
    if (facts->kind == EntryFacts::Kind::kChoice) {
      bool listed = false;
      for (const auto& [code, label] : facts->choices) listed = listed || code == number;
      if (!listed) return say(Phrase::kNotAChoice, language, {line, choice_list(*facts)});
    } else if ((facts->min && number < *facts->min) || (facts->max && number > *facts->max)) {
      if (facts->min && facts->max)
        return say(Phrase::kOutOfRange, language,
                   {line, number_text(*facts->min), with_unit(number_text(*facts->max), facts->unit)});
      if (facts->min)
        return say(Phrase::kBelowMinimum, language, {line, with_unit(number_text(*facts->min), facts->unit)});
      // With no minimum, the condition above can only have held through the maximum, so facts->max
      // is set here.
      return say(Phrase::kAboveMaximum, language, {line, with_unit(number_text(*facts->max), facts->unit)});
    }
  }
  // The last check, made for every kind of entry, text and entries without facts included.
  if (auto refusal = qirhart::runtime::entry_refusal(*value)) return *refusal;
  return *value;
}

// Nothing means the input ended. An empty line returns current as it is, without passing through
// entered, even when no value is held yet.
std::optional<host::Variant> TerminalUser::enter_value(const host::WText& text, const host::WText& variable,
                                                       const host::Variant& current, const host::WText& shown) {
  const std::string& language = settings_.language;
  // The lookup is optional. Without it, or for a variable it knows nothing of, the prompt falls
  // back to the variable's name and general examples of input.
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
    out_ << (facts->label.empty() ? utf8(variable) : facts->label) << " [" << now << "] (" << hint(*facts, language)
         << "; " << say(Phrase::kEmptyKeeps, language, {now}) << "): ";
  }
  for (;;) {
    auto line = read_line();
    if (!line) return std::nullopt;
    if (line->empty()) return current;
    auto answer = entered(*line, facts);
    if (auto* value = std::get_if<host::Variant>(&answer)) return *value;
    out_ << say(Phrase::kAgain, language, {std::get<std::string>(answer)});
  }
}

// Flushed at once, since no read_line follows to do it.
void TerminalUser::show(const host::WText& text) { out_ << utf8(text) << std::endl; }

}  // namespace qirhost
