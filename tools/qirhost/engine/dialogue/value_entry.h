// A method run's value entry in the host's words, the same at a terminal and on the page: what the entry
// takes ("a number from 3.8 to 20.5 mA") and why an answer is refused ("25 is out of range: 3.8 to 20.5
// mA"), so that nothing outside the entry's limits goes to the device.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/values.h"

namespace qirhost {

// What the engineer is told about the variable a value entry asks for, in the dialogue's language.
struct EntryFacts {
  enum class Kind { kNumber, kWholeNumber, kChoice, kText };
  std::string label;  // the variable's name is shown when it has none
  std::string unit;
  Kind kind = Kind::kNumber;
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::pair<std::int32_t, std::string>> choices;  // an enumeration's values and texts
};

// The facts of a variable under the values the run holds now; nothing for a variable the host does not know.
using EntryFactsSource = std::function<std::optional<EntryFacts>(const host::WText& variable)>;

// What kind of answer the entry takes: "a number from 0 to 100 mA", "one of the choices", "text".
std::string entry_hint(const EntryFacts& facts, const std::string& language);

// Why `value`, read from the answer `typed`, does not fit the entry, if it does not (without facts, only
// the variable's own check).
std::optional<std::string> entry_value_refusal(const std::string& typed, const host::Variant& value,
                                               const std::optional<EntryFacts>& facts, const std::string& language);

// The answer typed as a value of the variable, or why it is none (without facts, any value form).
std::variant<host::Variant, std::string> entry_answer(const std::string& typed, const std::optional<EntryFacts>& facts,
                                                      const std::string& language);

}  // namespace qirhost
