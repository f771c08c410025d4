// The host's own words to the engineer (prompts, hints, refusals, the run's closing lines) in the languages
// it speaks: English and German. The component's texts carry their own languages; these are qirhost's.
// Machine-readable outputs (JSON, CSV, dumps, traces) never go through here.
#pragma once

#include <cstddef>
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
  kInterruptedAborted,
  kInterruptedAsItEnded,
  kScriptAborted,
  kAbortedAfterFailure,
  kEndedAfterFailure,
  kEndOfInput,
  kAbortedUnattended,
  kReadOnly,
  kGivenTwice,
  kNotWritten,
  kNotRead,
  // compare
  kNoDifferences,
  kIdentity,
  kContextValues,
  kNotPrinted,
  kNoValue,
  kOneDifference,
  kDifferences,
  kNotInEffect,
  // download
  kConfirmed,
  kUnchanged,
  kRefused,
  kSkipped,
  kUnconfirmed,
  kUnsent,
  kLockedLast,
  kPlanHeading,
  kOneCommand,
  kCommands,
  kOneValue,
  kValues,
  kPlanCommand,
  kPlanLastForLock,
  kPlanSkipped,
  kPlanJudgedAgain,
  kNotSentBecause,
  kRefusedByDevice,
  kConfirmWrite,
  kLoopMayChange,
  kNotInDataSet,
  kReadOnlyValue,
  kNotValidInDataSet,
  kCodesLeftAlone,
  kProtectedWithoutCodes,
  kEndedProtected,
  kChangedByAnother,
  // trend
  kTrendHeading,
  kChartLowest,
  kChartHighest,
  kChartLatest,
  kTrendIntervalBounds,
  // beside values
  kNotValid,
  kValidWhen,
  kValidWhenAtLeast,
  kValidWhenAtMost,
  kNotValidUnder,
  kWriteOnly,
  kShownReadOnly,
  kDeviceOn,
  // status
  kVerdictOk,
  kVerdictCheckFunction,
  kVerdictMaintenanceRequired,
  kVerdictFailure,
  kHeaderStatus,
  kWriteProtection,
  kDynamicVariable,
  kAnalogOutput,
  kAllOutputs,
  kOutput,
  kOutputState,
  kManual,
  kAutomatic,
  kBad,
  kGood,
  // errors
  kComponentHasNo,
  kMalformedAssignment,
  kNoNumberFor,
  kNoVariable,
  kNoCommand,
  kNoMenu,
  kNoMethod,
  kNoRefreshRelation,
  kNoUnitRelation,
  kNoItem,
  kDidYouMean,
  kOr,
  kSharedLabel,
  kNotAnEntry,
  kNoAnswerToIdentify,
  kNoIdentityInReply,
  kForeignDevice,
  kManufacturerCode,
  kUnknownManufacturer,
  kExpandedDeviceType,
  kDeviceTypeCode,
};

// The phrase in `language` (English for a language the host does not speak), "{0}", "{1}" ... replaced
// by `arguments` in order.
std::string say(Phrase phrase, const std::string& language, std::initializer_list<std::string> arguments = {});

// "1 difference", "3 differences": `one` for a count of one, else `many` with the count as "{0}".
std::string say_count(std::size_t count, Phrase one, Phrase many, const std::string& language);

}  // namespace qirhost
