/*
 * Words the reason why a value does not fit a variable, in German for the language "de" and
 * otherwise in the HART library's English. The language is decided once, in refusal_text; the
 * German side then picks a sentence by the refusal's reason and fills in the variable's name and
 * the details the refusal carries. Nothing is kept between calls.
 */
#include "tools/qirhost/engine/dialogue/refusal_words.h"

namespace qirhost {
namespace {

using Reason = hart::ValueRefusal::Reason;

// The reason fixes what each detail means by its position: kBetween takes the lower bound from
// detail 0 and the upper from detail 1, kTooLong the limit from 0 and the length given from 1.
std::string german(const hart::ValueRefusal& refusal) {
  const std::string& name = refusal.name;
  auto detail = [&](std::size_t i) { return refusal.detail(i); };
  switch (refusal.reason) {
    case Reason::kNeedsValue: return name + " braucht einen Wert";
    case Reason::kNeedsText: return name + " braucht einen Text";
    case Reason::kNeedsDate: return name + " braucht ein Datum JJJJ-MM-TT";
    case Reason::kNeedsNumber: return name + " braucht eine Zahl";
    case Reason::kNeedsFiniteNumber: return name + " braucht eine endliche Zahl";
    case Reason::kNeedsWholeNumber: return name + " braucht eine ganze Zahl";
    case Reason::kNotWritable: return name + " kann dieser Host nicht schreiben (Typart " + detail(0) + ")";
    case Reason::kBetween: return name + " muss zwischen " + detail(0) + " und " + detail(1) + " liegen";
    case Reason::kAtLeast: return name + " muss mindestens " + detail(0) + " sein";
    case Reason::kAtMost: return name + " darf höchstens " + detail(0) + " sein";
    case Reason::kSingleFloat: return name + " muss eine Zahl sein, die eine einfach genaue Gleitkommazahl fasst";
    case Reason::kTooLong: return name + " fasst höchstens " + detail(0) + " Zeichen (" + detail(1) + " angegeben)";
    case Reason::kBadCharacter:
      return name + " fasst nur Leerzeichen, Ziffern, Großbuchstaben und die Zeichen !\"#$%&'()*+,-./:;<=>?@[\\]^_ (\"" +
             detail(0) + "\" ist keines davon)";
    case Reason::kDateForm: return name + " muss ein Datum JJJJ-MM-TT zwischen 1900-01-01 und 2155-12-31 sein";
    case Reason::kNotARealDate: return name + " muss ein echtes Datum sein (" + detail(0) + " ist keines)";
    case Reason::kOneOf: return name + " muss einer dieser Werte sein: " + refusal.listed(" und {} weitere");
    case Reason::kOnlyBits: return name + " nimmt nur die Bits " + refusal.listed(" und {} weitere");
  }
  // Reached for a reason that has no case above: the engineer then gets the English sentence
  // instead of none.
  return hart::english(refusal);
}

}  // namespace

std::string refusal_text(const hart::ValueRefusal& refusal, const std::string& language) {
  return language == "de" ? german(refusal) : hart::english(refusal);
}

}  // namespace qirhost
