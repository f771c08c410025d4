// Language selection and value display of the method runtime.
#include "qirhart/runtime/language.h"

#include <gtest/gtest.h>

#include "qirhart/runtime/value_format.h"

namespace {

using qirhart::runtime::format_value;
using qirhart::runtime::select_language;
using qirhart::runtime::split_options;

// Checks the text functions of the runtime as plain calls on tables of input and expected output.
// One string carries several languages: select_language picks a segment, split_options then cuts
// the chosen text at its semicolons, and format_value separately turns a value and a display
// format into text. Selection has to come before splitting, because the semicolons of every
// language stand in the same string.
struct LanguageCase {
  const wchar_t* text;
  const char* language;
  const wchar_t* shown;
};

// The text before the first segment is the default; where the string opens with a segment, as in
// "|en|UN-/LOCKING|de|...", that first segment takes its place, so "kt" gets "UN-/LOCKING". The
// form "|049" has no closing bar and answers to "de".
TEST(SelectLanguage, ChoosesTheSegmentOrFallsBackToTheFirst) {
  const LanguageCase cases[] = {
      {L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto", "en", L"Loop test"},
      {L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto", "fr", L"Test boucle"},
      {L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto", "de", L"Meßkreistest"},
      {L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto", "kt", L"ru-putesuto"},
      {L"Loop test|fr|Test boucle|de|Meßkreistest|kt|ru-putesuto", "it", L"Loop test"},
      {L"Status: normal|049Status: Normal", "de", L"Status: Normal"},
      {L"Status: normal|049Status: Normal", "en", L"Status: normal"},
      {L"Status: normal|049Status: Normal", "fr", L"Status: normal"},
      {L"|en|UN-/LOCKING|de|ENT/VERRIEGELUNG|fr|VER/DEVEROUIL.|it|BLOCCO/SBLOCCO", "en", L"UN-/LOCKING"},
      {L"|en|UN-/LOCKING|de|ENT/VERRIEGELUNG|fr|VER/DEVEROUIL.|it|BLOCCO/SBLOCCO", "it", L"BLOCCO/SBLOCCO"},
      {L"|en|UN-/LOCKING|de|ENT/VERRIEGELUNG|fr|VER/DEVEROUIL.|it|BLOCCO/SBLOCCO", "kt", L"UN-/LOCKING"},
      {L"Communication|de|Kommunikation", "fr", L"Communication"},
      {L"Master Reset OK", "de", L"Master Reset OK"},
      {L"", "de", L""},
      // A bar that opens no segment is text.
      {L"a|b and |x| and |04", "de", L"a|b and |x| and |04"},
      {L"Revision #'s", "de", L"Revision #'s"},
      // An empty segment falls back to the default.
      {L"Off|de||fr|Arr", "de", L"Off"},
      // The Latin passages of the Japanese texts lose their brackets, and only there.
      {L"PV Damp|kt|.b.PV .e.dannpinngu", "kt", L"PV dannpinngu"},
      {L"x.b.y|kt|.b.Off.e.", "en", L"x.b.y"},
  };
  for (const LanguageCase& c : cases) {
    EXPECT_EQ(select_language(c.text, c.language), c.shown) << c.language;
  }
}

TEST(SelectLanguage, OptionsAreSplitAfterTheLanguageIsChosen) {
  auto options =
      split_options(select_language(L"4mA;20mA;Other;End|fr|4mA;20mA;Autre;Fin|de|4mA;20mA;Anderer Wert;Ende", "de"));
  EXPECT_EQ(options, (std::vector<std::wstring>{L"4mA", L"20mA", L"Anderer Wert", L"Ende"}));
  // The brackets .b. and .e. open in the first option and close in the third. They are gone before
  // the split, so "4.b.mA" becomes "4mA" and ".e.sonota" becomes "sonota".
  EXPECT_EQ(split_options(select_language(L"4mA;20mA;Other;End|kt|4.b.mA;20mA;.e.sonota;syuuryou", "kt")),
            (std::vector<std::wstring>{L"4mA", L"20mA", L"sonota", L"syuuryou"}));
  EXPECT_EQ(split_options(L"Yes"), std::vector<std::wstring>{L"Yes"});
  // An empty option keeps its place; dropping it would shift the index of each option after it.
  EXPECT_EQ(split_options(L"a;;b"), (std::vector<std::wstring>{L"a", L"", L"b"}));
}

struct FormatCase {
  host::Variant value;
  const wchar_t* format;
  const wchar_t* shown;
};

TEST(FormatValue, UsesTheDisplayFormatWithOrWithoutPercent) {
  // The value is converted to suit the format: the integer 7 under .2f gives 7.00, and 3.9 under
  // 4d is cut, not rounded, to 3 and padded to four places. Text ignores a number format, and an
  // empty value shows as nothing. An unusable format, such as %n or the huge width 999999, falls
  // back to plain 1.5.
  const FormatCase cases[] = {
      {4.0, L".2f", L"4.00"},
      {20.0, L"%G", L"20"},
      {12.345678, L".5g", L"12.346"},
      {std::int32_t{17}, L"5u", L"   17"},
      {std::int16_t{3}, L"4d", L"   3"},
      {2.5, L"+.5g", L"+2.5"},
      {std::int32_t{7}, L".2f", L"7.00"},
      {3.9, L"4d", L"   3"},
      {1.5, L"", L"1.5"},
      {1.5, L"%s", L"1.5"},  // not a number conversion: shown as %G
      {1.5, L"%n", L"1.5"},
      {1.5, L"%999999f", L"1.5"},
      {std::wstring(L"TAG 1"), L".2f", L"TAG 1"},
      {host::Empty{}, L".2f", L""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format_value(c.value, c.format), c.shown) << ::testing::PrintToString(std::wstring(c.format));
  }
}

}  // namespace
