/*
 * Turns a phrase key, a language and a few argument strings into one finished text for the
 * engineer. A constant table holds an English and a German pattern for a key; say() finds the row,
 * picks the column and copies the pattern into a new string, filling in the arguments where
 * numbered placeholders stand. say_count() sits on top of it and picks the singular or the plural
 * key. The table is the only shared state and is constant, so calls need no order and do not
 * affect one another. Results can be nested: kPlanHeading takes two say_count() texts as
 * arguments.
 */
#include "tools/qirhost/engine/dialogue/host_phrases.h"

#include <cstddef>
#include <string>

namespace qirhost {
namespace {

// One row of the phrase table. It holds plain pointers to string literals, which live as long as
// the program, so the table can be constexpr and needs no construction at start-up. A new phrase
// takes an enumerator in the header and a row here. The compiler does not tie the two together: an
// enumerator without a row still builds, and say() then gives an empty text for it.
struct PhraseText {
  // Rows are matched by this value and not by their position, so they may stand in another order
  // than the enumerators. They do: kPlanJudgedAgain comes before kPlanSkipped in the table and
  // after it in the enum, so taking the enumerator as an index would fetch the wrong text. If two
  // rows had the same key, the first would win.
  Phrase phrase;
  // Blanks and punctuation at either end are part of the text, because say() adds none. " (end of
  // input)" and "; did you mean {0}?" can therefore be appended directly to another text, and
  // trimming the final blank of "{0}; again: " would run the prompt into the answer typed after
  // it.
  const char* english;
  // Placeholder numbers must mean the same here as in the English text, since a caller passes one
  // argument list whatever the language. Only the words around them are free to move: "valid when
  // {0} is {1}" becomes "gültig, wenn {0} {1} ist". A row must give both texts; one left out would
  // be a null pointer, from which say() cannot build its std::string.
  const char* german;
};

// clang-format off
constexpr PhraseText kPhrases[] = {
  {Phrase::kContinueOrAbort,     "[Enter] continue, [a] abort: ",        "[Eingabe] weiter, [a] abbrechen: "},
  {Phrase::kChoiceRange,         "choice ({0}-{1}, a to abort): ",       "Auswahl ({0}-{1}, a bricht ab): "},
  {Phrase::kAgain,               "{0}; again: ",                         "{0}; bitte erneut: "},
  {Phrase::kNotANumber,          "\"{0}\" is not a number",              "\"{0}\" ist keine Zahl"},
  {Phrase::kNotAWholeNumber,     "\"{0}\" is not a whole number",        "\"{0}\" ist keine ganze Zahl"},
  {Phrase::kNotAChoice,          "{0} is not one of the choices ({1})",  "{0} ist keine der Auswahlen ({1})"},
  {Phrase::kOutOfRange,          "{0} is out of range: {1} to {2}",      "{0} liegt außerhalb des Bereichs: {1} bis {2}"},
  {Phrase::kBelowMinimum,        "{0} is below the minimum {1}",         "{0} liegt unter dem Minimum {1}"},
  {Phrase::kAboveMaximum,        "{0} is above the maximum {1}",         "{0} liegt über dem Maximum {1}"},
  {Phrase::kANumber,             "a number",                             "eine Zahl"},
  {Phrase::kAWholeNumber,        "a whole number",                       "eine ganze Zahl"},
  {Phrase::kANumberFromTo,       "a number from {0} to {1}",             "eine Zahl von {0} bis {1}"},
  {Phrase::kAWholeNumberFromTo,  "a whole number from {0} to {1}",       "eine ganze Zahl von {0} bis {1}"},
  {Phrase::kOneOfTheChoices,     "the number of one of the choices",     "die Nummer einer der Auswahlen"},
  {Phrase::kText,                "text",                                 "Text"},
  {Phrase::kEmptyKeeps,          "empty keeps {0}, end of input aborts", "leer behält {0}, Ende der Eingabe bricht ab"},
  {Phrase::kNoValueHeld,         "no value",                             "kein Wert"},
  {Phrase::kWaiting,             "waiting {0} s",                        "warte {0} s"},
  {Phrase::kAbortedByUser,       "{0} aborted by the user",              "{0} vom Benutzer abgebrochen"},
  {Phrase::kInterruptedAborted,  "{0} interrupted; its abort methods ran",
                                 "{0} unterbrochen; seine Abbruchmethoden liefen"},
  {Phrase::kInterruptedAsItEnded, "{0} interrupted as it ended",         "{0} beim Beenden unterbrochen"},
  {Phrase::kScriptAborted,       "{0}; {1} aborted, its abort methods ran",
                                 "{0}; {1} abgebrochen, seine Abbruchmethoden liefen"},
  {Phrase::kAbortedAfterFailure, "{0} aborted after a failed exchange: {1}",
                                 "{0} nach einem fehlgeschlagenen Austausch abgebrochen: {1}"},
  {Phrase::kEndedAfterFailure,   "{0} ended after a failed exchange: {1}",
                                 "{0} nach einem fehlgeschlagenen Austausch beendet: {1}"},
  {Phrase::kEndOfInput,          " (end of input)",                      " (Ende der Eingabe)"},
  {Phrase::kAbortedUnattended,   "{0} aborted: a prompt waited {1} s with no page open and no answer; its abort methods ran",
                                 "{0} abgebrochen: eine Eingabe wartete {1} s ohne offene Seite und ohne Antwort; seine Abbruchmethoden liefen"},
  {Phrase::kReadOnly,            "{0} is read only",                     "{0} ist nur lesbar"},
  {Phrase::kGivenTwice,          "{0} is given twice ({1}, {2}): give each value once",
                                 "{0} ist zweimal angegeben ({1}, {2}): jeden Wert nur einmal angeben"},
  {Phrase::kNotWritten,          "not written: {0}",                     "nicht geschrieben: {0}"},
  {Phrase::kNotRead,             "{0} not read: {1}",                    "{0} nicht gelesen: {1}"},
  {Phrase::kNoDifferences,       "no differences between {0} and {1}",   "keine Unterschiede zwischen {0} und {1}"},
  {Phrase::kIdentity,            "Identity",                             "Identität"},
  {Phrase::kContextValues,       "Context (read to decide the others; not configuration)",
                                 "Kontext (gelesen, um die anderen zu beurteilen; keine Konfiguration)"},
  {Phrase::kNotPrinted,          "Not in the printed configuration",     "Nicht in der gedruckten Konfiguration"},
  {Phrase::kNoValue,             "(none)",                               "(keiner)"},
  {Phrase::kOneDifference,       "1 difference",                         "1 Unterschied"},
  {Phrase::kDifferences,         "{0} differences",                      "{0} Unterschiede"},
  {Phrase::kNotInEffect,         "not in effect (valid on neither side, so no difference)",
                                 "nicht wirksam (auf keiner Seite gültig, also kein Unterschied)"},
  {Phrase::kConfirmed,           "confirmed",                            "bestätigt"},
  {Phrase::kUnchanged,           "unchanged",                            "unverändert"},
  {Phrase::kRefused,             "refused",                              "abgelehnt"},
  {Phrase::kSkipped,             "skipped",                              "übersprungen"},
  {Phrase::kUnconfirmed,         "unconfirmed",                          "unbestätigt"},
  {Phrase::kUnsent,              "unsent",                               "ungesendet"},
  {Phrase::kLockedLast,          "code_entry was written last: with the data set's code entry the device is write-protected",
                                 "code_entry wurde zuletzt geschrieben: mit dem Freigabecode des Datensatzes ist das Gerät schreibgeschützt"},
  {Phrase::kPlanHeading,         "plan for the device on {0}: {1}, {2} (nothing sent)",
                                 "Plan für das Gerät an {0}: {1}, {2} (nichts gesendet)"},
  {Phrase::kOneCommand,          "1 command",                            "1 Kommando"},
  {Phrase::kCommands,            "{0} commands",                         "{0} Kommandos"},
  {Phrase::kOneValue,            "1 value",                              "1 Wert"},
  {Phrase::kValues,              "{0} values",                           "{0} Werte"},
  {Phrase::kPlanCommand,         "command {0}: {1}",                     "Kommando {0}: {1}"},
  {Phrase::kPlanLastForLock,     " (last: it makes the device write-protected)",
                                 " (zuletzt: es macht das Gerät schreibgeschützt)"},
  {Phrase::kPlanJudgedAgain,     "judged again after {1} is written: {0} (the device recalculates them; written if they then differ)",
                                 "nach dem Schreiben von {1} neu beurteilt: {0} (das Gerät berechnet sie neu; geschrieben, wenn sie dann abweichen)"},
  {Phrase::kPlanSkipped,         "skipped: {0} ({1})",                   "übersprungen: {0} ({1})"},
  {Phrase::kNotSentBecause,      "not sent: {0}",                        "nicht gesendet: {0}"},
  {Phrase::kRefusedByDevice,     "refused by the device: {0}",           "vom Gerät abgelehnt: {0}"},
  {Phrase::kConfirmWrite,        "write {0} to the device {1}?",         "{0} in das Gerät {1} schreiben?"},
  {Phrase::kLoopMayChange,       "the loop current may change ({0}): put the loop in manual control first",
                                 "der Schleifenstrom kann sich ändern ({0}): schalten Sie den Regelkreis zuerst auf Handbetrieb"},
  {Phrase::kNotInDataSet,        "not in the data set",                  "nicht im Datensatz"},
  {Phrase::kReadOnlyValue,       "read only",                            "nur lesbar"},
  {Phrase::kNotValidInDataSet,   "not valid under the data set's values",
                                 "unter den Werten des Datensatzes nicht gültig"},
  {Phrase::kCodesLeftAlone,      "the data set holds no lock codes: the device's codes were left as they are",
                                 "der Datensatz enthält keine Sperrcodes: die Codes des Geräts bleiben, wie sie sind"},
  {Phrase::kProtectedWithoutCodes, "the device is write-protected and the data set holds no lock codes: nothing was "
                                 "written; lift the protection with qirhost write code_entry=CODE, then download again",
                                 "das Gerät ist schreibgeschützt und der Datensatz enthält keine Sperrcodes: nichts "
                                 "wurde geschrieben; heben Sie den Schutz mit qirhost write code_entry=CODE auf und "
                                 "laden Sie dann erneut"},
  {Phrase::kEndedProtected,      "the device is write-protected after the download",
                                 "das Gerät ist nach dem Laden schreibgeschützt"},
  {Phrase::kChangedByAnother,    "changed by another master during the download",
                                 "während des Ladens von einem anderen Master geändert"},
  {Phrase::kTrendHeading,        "trend of {0} every {1} (Ctrl-C ends)", "Trend von {0} alle {1} (Strg-C beendet)"},
  {Phrase::kChartLowest,         "min",                                  "min"},
  {Phrase::kChartHighest,        "max",                                  "max"},
  {Phrase::kChartLatest,         "last",                                 "zuletzt"},
  {Phrase::kTrendIntervalBounds, "{0} must be a number of seconds from {1} to {2} (an hour), not {3}",
                                 "{0} muss eine Zahl von Sekunden von {1} bis {2} (eine Stunde) sein, nicht {3}"},
  {Phrase::kNotValid,            " [not valid]",                         " [ungültig]"},
  {Phrase::kValidWhen,           "valid when {0} is {1}",                "gültig, wenn {0} {1} ist"},
  {Phrase::kValidWhenAtLeast,    "valid when {0} is at least {1}",       "gültig, wenn {0} mindestens {1} ist"},
  {Phrase::kValidWhenAtMost,     "valid when {0} is at most {1}",        "gültig, wenn {0} höchstens {1} ist"},
  {Phrase::kNotValidUnder,       "not valid under the values of {0}",    "unter den Werten von {0} nicht gültig"},
  {Phrase::kWriteOnly,           "(write only)",                         "(nur schreibbar)"},
  {Phrase::kShownReadOnly,       " (read only)",                         " (nur lesbar)"},
  {Phrase::kDeviceOn,            "Device on {0}",                        "Gerät an {0}"},
  {Phrase::kVerdictOk,           "OK",                                   "OK"},
  {Phrase::kVerdictCheckFunction, "Check function",                      "Funktionskontrolle"},
  {Phrase::kVerdictMaintenanceRequired, "Maintenance required",          "Wartungsbedarf"},
  {Phrase::kVerdictFailure,      "Failure",                              "Ausfall"},
  {Phrase::kHeaderStatus,        "Header status: {0}",                   "Kopfzeilenstatus: {0}"},
  {Phrase::kWriteProtection,     "Write protection: {0}",                "Schreibschutz: {0}"},
  {Phrase::kDynamicVariable,     "dynamic variable",                     "dynamische Variable"},
  {Phrase::kAnalogOutput,        "analog output",                        "Analogausgang"},
  {Phrase::kAllOutputs,          "all outputs",                          "alle Ausgänge"},
  {Phrase::kOutput,              "output",                               "Ausgang"},
  {Phrase::kOutputState,         "; {0} {1} {2}",                        "; {0} {1} {2}"},
  {Phrase::kManual,              "manual",                               "manuell"},
  {Phrase::kAutomatic,           "automatic",                            "automatisch"},
  {Phrase::kBad,                 "bad",                                  "schlecht"},
  {Phrase::kGood,                "good",                                 "gut"},
  {Phrase::kMalformedAssignment, "malformed {0} (VAR=VALUE)",            "fehlerhaft: {0} (VAR=WERT)"},
  {Phrase::kNoNumberFor,         "{0} is no number for {1}",             "{0} ist keine Zahl für {1}"},
  {Phrase::kComponentHasNo,      "the component has {0} named {1}",      "die Komponente hat {0} namens {1}"},
  {Phrase::kNoVariable,          "no variable",                          "keine Variable"},
  {Phrase::kNoCommand,           "no command",                           "kein Kommando"},
  {Phrase::kNoMenu,              "no menu",                              "kein Menü"},
  {Phrase::kNoMethod,            "no method",                            "keine Methode"},
  {Phrase::kNoRefreshRelation,   "no refresh relation",                  "keine Aktualisierungsrelation"},
  {Phrase::kNoUnitRelation,      "no unit relation",                     "keine Einheitenrelation"},
  {Phrase::kNoItem,              "no item",                              "kein Element"},
  {Phrase::kDidYouMean,          "; did you mean {0}?",                  "; meinten Sie {0}?"},
  {Phrase::kOr,                  " or ",                                 " oder "},
  {Phrase::kSharedLabel,         "\"{0}\" is the label of several items: {1}; give one of these names",
                                 "\"{0}\" ist die Bezeichnung mehrerer Elemente: {1}; geben Sie einen dieser Namen an"},
  {Phrase::kNotAnEntry,          "{0} is no value of {1}: {2}",          "{0} ist kein Wert von {1}: {2}"},
  {Phrase::kNoAnswerToIdentify,  "the device on {0} does not answer command 0",
                                 "das Gerät an {0} antwortet nicht auf Kommando 0"},
  {Phrase::kNoIdentityInReply,   "the device on {0} answered command 0 without its identity",
                                 "das Gerät an {0} beantwortete Kommando 0 ohne seine Identität"},
  {Phrase::kForeignDevice,       "the device on {0} is of another type ({1}, HART {2}), not the {3} {4} (manufacturer {5}, "
                                 "device type {6}) this component describes; nothing device-specific was sent",
                                 "das Gerät an {0} ist von einem anderen Typ ({1}, HART {2}), nicht das {3} {4} (Hersteller "
                                 "{5}, Gerätetyp {6}), das diese Komponente beschreibt; nichts Gerätespezifisches wurde "
                                 "gesendet"},
  {Phrase::kManufacturerCode,    "manufacturer {0}",                     "Hersteller {0}"},
  {Phrase::kUnknownManufacturer, "an unknown manufacturer",              "ein unbekannter Hersteller"},
  {Phrase::kExpandedDeviceType,  ", expanded device type {0}",           ", erweiterter Gerätetyp {0}"},
  {Phrase::kDeviceTypeCode,      ", device type {0}",                    ", Gerätetyp {0}"},
};
// clang-format on

const PhraseText* find(Phrase phrase) {
  // Bound by reference because the address of the row is returned; a copy would be gone once its
  // iteration ended. The row itself is static, so the pointer stays valid for the caller. The scan
  // is linear, which costs little for a table of this size and texts meant for a person to read.
  for (const auto& text : kPhrases)
    if (text.phrase == phrase) return &text;
  // Reached when the key has no row. say() relies on the null to tell this case apart, so a caller
  // of find() has to test the result before using it.
  return nullptr;
}

}  // namespace

// Builds the text in a single pass over the pattern. For kOutOfRange in English with the arguments
// "25", "3.8" and "20.5 mA", "{0} is out of range: {1} to {2}" becomes "25 is out of range: 3.8 to
// 20.5 mA". Arguments are ready-made strings: numbers must be formatted and units attached before
// the call. The initializer_list only refers to the caller's temporaries, which is enough because
// they are read before the return and the result owns its characters.
std::string say(Phrase phrase, const std::string& language, std::initializer_list<std::string> arguments) {
  const PhraseText* text = find(phrase);
  // A key without a row yields an empty string, not an exception, so the caller prints nothing in
  // its place and goes on.
  if (!text) return {};
  // The comparison is exact: "de" selects German, while "DE", "de-DE" and an empty language all
  // select English. The copy into a std::string gives the loop below a size to check its
  // look-ahead against.
  const std::string pattern = language == "de" ? text->german : text->english;
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A placeholder is exactly three characters: a brace, one digit, a brace. The size test comes
    // before the two look-ahead reads and keeps them inside the pattern; with "{0}" at the very
    // end, i + 2 is the last index and still passes. A lone "{" or "{x}" falls through and is
    // copied as it stands. There is no escape, so a pattern cannot show a literal "{0}", and
    // "{10}" is not a placeholder, which limits a phrase to ten arguments.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      // The digit's distance from '0' is the argument's index, so "{2}" gives 2, the third
      // argument. The test above has already made sure that it lies between 0 and 9.
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
      // A placeholder beyond the last argument is replaced by nothing, so a caller that passes too
      // few gets a gap in the sentence and no out-of-bounds read. The argument goes to the output
      // and is not scanned again: if the engineer typed "{1}", it appears as typed. An
      // initializer_list has no operator[], hence the step from begin(). The same argument may be
      // used more than once in a pattern.
      if (n < arguments.size()) out += *(arguments.begin() + n);
      // Two steps here and one from the loop header pass the three characters of the placeholder.
      // In "{0}; again: " the index goes from 0 to 2 and then to 3, the semicolon.
      i += 2;
      // Without this the closing brace, where the index now stands, would be copied after the
      // argument.
      continue;
    }
    // Copying single bytes keeps the German letters whole: in UTF-8 the bytes of a letter such as
    // "ä" are all 0x80 or above, so none of them can pass for a brace or a digit.
    out += pattern[i];
  }
  return out;
}

// Only a count of exactly 1 takes the singular. Zero goes with the plural, in both languages: 0
// gives "0 differences", 1 gives "1 difference" and 3 gives "3 Unterschiede" in German.
std::string say_count(std::size_t count, Phrase one, Phrase many, const std::string& language) {
  // The singular phrase gets no arguments, so it has to spell out its own "1", as kOneCommand and
  // kOneValue do; a "{0}" in it would vanish. The plural phrase needs the "{0}", or the count
  // would be lost from the text.
  return count == 1 ? say(one, language) : say(many, language, {std::to_string(count)});
}

}  // namespace qirhost
