// Whether a value fits a variable as the component describes it under the current values: the type (a
// number, a whole number the type's bytes hold, a text), the enumeration entries or bits, the minimum and
// maximum, the text length and the characters packed ASCII carries, a real calendar date. Every value that
// comes from a person or a file is checked here before the host sends it or takes it into a method run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hart/definitions.h"

namespace hart {

// Why a value does not fit a variable, in parts that any language can put into words.
struct ValueRefusal {
  enum class Reason {
    kNeedsValue,
    kNeedsText,
    kNeedsDate,
    kNeedsNumber,
    kNeedsFiniteNumber,
    kNeedsWholeNumber,
    kNotWritable,     // details: the type kind
    kBetween,         // details: the lowest, the highest with its unit
    kAtLeast,         // details: the lowest with its unit
    kAtMost,          // details: the highest with its unit
    kSingleFloat,
    kTooLong,         // details: the characters it holds, the characters given
    kBadCharacter,    // details: the character
    kDateForm,
    kNotARealDate,    // details: the text given
    kOneOf,           // details: the entries listed, how many more there are ("0" for none)
    kOnlyBits,        // details: the bits listed, how many more there are
  };
  Reason reason = Reason::kNeedsValue;
  std::string name;  // the variable's
  std::vector<std::string> details;

  // The i-th detail; "" where there is none.
  std::string detail(std::size_t i) const { return i < details.size() ? details[i] : std::string(); }
  // The entries listed (kOneOf, kOnlyBits), then `and_more` with "{}" as the count where some were left out
  // (", and {} more").
  std::string listed(std::string_view and_more) const;
};

// Why `value` does not fit `def`; nothing when it fits. `unit` is the unit the limits are shown in (may be
// empty).
std::optional<ValueRefusal> refusal_of(const VariableDef& def, const host::Variant& value, std::string_view unit = {});
// What an enumeration takes, as the refusal of a value that is none of its entries.
ValueRefusal none_of_the_entries(const VariableDef& def);
// The refusal in English, naming the variable and what it accepts ("flow_damping_value must be between
// 0.01 and 100 s").
std::string english(const ValueRefusal& refusal);

// refusal_of in English.
std::optional<std::string> value_refusal(const VariableDef& def, const host::Variant& value,
                                         std::string_view unit = {});

// The value in the form the device keeps it: packed-ASCII text in capitals (the host sends lower-case
// letters as capitals, as every HART host does), everything else unchanged.
host::Variant as_device_keeps(const VariableDef& def, const host::Variant& value);

// A real date of the Gregorian calendar.
bool is_calendar_date(int year, int month, int day);

}  // namespace hart
