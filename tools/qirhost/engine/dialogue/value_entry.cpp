/*
 * Checks what an engineer typed for a variable against the facts known about it and words the hint
 * and the refusals. entry_answer() reads the typed text into a value and hands it to
 * entry_value_refusal(), which can also be called on its own for a value already read. Both give
 * the refusal as text in the dialogue's language, ready to show.
 */
#include "tools/qirhost/engine/dialogue/value_entry.h"

#include <cmath>
#include <sstream>

#include "qirhart/runtime/user_interface.h"
#include "qirhart/text.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"

namespace qirhost {
namespace {

// A stream drops trailing zeros, so 20.5 reads "20.5", where std::to_string would give
// "20.500000". It shows six significant digits; the comparison itself uses the full value.
std::string limit_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string with_unit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " " + unit;
}

std::string choice_list(const EntryFacts& facts) {
  std::string list;
  for (const auto& [value, text] : facts.choices) list += (list.empty() ? "" : ", ") + std::to_string(value);
  return list;
}

// Why `number` is outside the entry's limits, if it is.
std::optional<std::string> out_of_limits(const std::string& typed, double number, const EntryFacts& facts,
                                         const std::string& language) {
  // Limits are inclusive, and a missing one does not restrict: with 3.8 to 20.5, both ends are
  // accepted.
  if (!(facts.min && number < *facts.min) && !(facts.max && number > *facts.max)) return std::nullopt;
  if (facts.min && facts.max)
    return say(Phrase::kOutOfRange, language,
               {typed, limit_text(*facts.min), with_unit(limit_text(*facts.max), facts.unit)});
  if (facts.min) return say(Phrase::kBelowMinimum, language, {typed, with_unit(limit_text(*facts.min), facts.unit)});
  return say(Phrase::kAboveMaximum, language, {typed, with_unit(limit_text(*facts.max), facts.unit)});
}

}  // namespace

std::string entry_hint(const EntryFacts& facts, const std::string& language) {
  switch (facts.kind) {
    case EntryFacts::Kind::kChoice: return say(Phrase::kOneOfTheChoices, language);
    case EntryFacts::Kind::kText: return say(Phrase::kText, language);
    case EntryFacts::Kind::kWholeNumber:
    case EntryFacts::Kind::kNumber: {
      const bool whole = facts.kind == EntryFacts::Kind::kWholeNumber;
      // The hint names limits only when both are known. With one alone it stays general, and the
      // refusal names that limit.
      if (facts.min && facts.max)
        return with_unit(say(whole ? Phrase::kAWholeNumberFromTo : Phrase::kANumberFromTo, language,
                             {limit_text(*facts.min), limit_text(*facts.max)}),
                         facts.unit);
      return say(whole ? Phrase::kAWholeNumber : Phrase::kANumber, language);
    }
  }
  return {};
}

std::optional<std::string> entry_value_refusal(const std::string& typed, const host::Variant& value,
                                               const std::optional<EntryFacts>& facts, const std::string& language) {
  const bool text = facts && facts->kind == EntryFacts::Kind::kText;
  const bool whole =
      facts && (facts->kind == EntryFacts::Kind::kWholeNumber || facts->kind == EntryFacts::Kind::kChoice);
  if (facts && !text) {
    if (!host::is_number(value)) return say(whole ? Phrase::kNotAWholeNumber : Phrase::kNotANumber, language, {typed});
    const double number = host::to_double(value);
    // 3.0 passes as whole, 3.5 does not.
    if (whole && number != std::trunc(number)) return say(Phrase::kNotAWholeNumber, language, {typed});
    if (facts->kind == EntryFacts::Kind::kChoice) {
      bool listed = false;
      // Compared as doubles, which hold each 32-bit code exactly; casting the number to an integer
      // first could overflow.
      for (const auto& [code, label] : facts->choices) listed = listed || code == number;
      if (!listed) return say(Phrase::kNotAChoice, language, {typed, choice_list(*facts)});
    } else if (auto refusal = out_of_limits(typed, number, *facts, language)) {
      return refusal;
    }
  }
  // The variable's own check comes last, for values that passed the tests above, for text, and for
  // entries without facts.
  return qirhart::runtime::entry_refusal(value);
}

std::variant<host::Variant, std::string> entry_answer(const std::string& typed, const std::optional<EntryFacts>& facts,
                                                      const std::string& language) {
  const bool text = facts && facts->kind == EntryFacts::Kind::kText;
  // Text needs no quotes where only text fits.
  // A choice by its text or unit symbol too, as everywhere values are read.
  qirhart::EntryTexts entries;
  if (facts && facts->kind == EntryFacts::Kind::kChoice)
    for (const auto& [code, label] : facts->choices) entries.emplace_back(code, qirhart::wide(label));
  // Unquoted text is taken as it is, so 12 typed for a text entry stays the text "12". With a
  // leading quote, parse_value() reads it.
  auto value =
      text && !typed.starts_with('"') ? host::Variant(qirhart::wide(typed)) : qirhart::parse_value(typed, entries);
  if (!value) {
    const bool whole =
        facts && (facts->kind == EntryFacts::Kind::kWholeNumber || facts->kind == EntryFacts::Kind::kChoice);
    return say(whole ? Phrase::kNotAWholeNumber : Phrase::kNotANumber, language, {typed});
  }
  if (auto refusal = entry_value_refusal(typed, *value, facts, language)) return *refusal;
  return *value;
}

}  // namespace qirhost
