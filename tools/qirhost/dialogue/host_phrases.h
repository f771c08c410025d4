// The host's own words to the engineer (prompts, hints, refusals, the run's closing lines) in the languages
// it speaks: English and German. The component's texts carry their own languages; these are qirhost's.
// Machine-readable outputs (JSON, CSV, dumps, traces) never go through here.
#pragma once

#include <initializer_list>
#include <string>

namespace qirhost {

enum class Phrase {
  kContinueOrAbort,
  kChoiceRange,
  kAgain,
  kNotANumber,
  kNotAWholeNumber,
  kNotAChoice,
  kOutOfRange,
  kBelowMinimum,
  kAboveMaximum,
  kANumber,
  kAWholeNumber,
  kANumberFromTo,
  kAWholeNumberFromTo,
  kOneOfTheChoices,
  kText,
  kEmptyKeeps,
  kNoValueHeld,
  kWaiting,
  kAbortedByUser,
  kEndOfInput,
  kReadOnly,
  kNotWritten,
  kNotRead,
};

// The phrase in `language` (English for a language the host does not speak), "{0}", "{1}" ... replaced
// by `arguments` in order.
std::string say(Phrase phrase, const std::string& language, std::initializer_list<std::string> arguments = {});

}  // namespace qirhost
