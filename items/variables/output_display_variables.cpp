// The device's local display.
#include "items/variables/device_variable_groups.h"

namespace component::variables {

// Sets no hooks, so unlike the batching and frequency groups these rows depend on no other
// variable's value. Each call builds and returns a new vector; output_rows calls it once, as the
// fifth of its six groups, and keeps the result. A row made dependent on another value would need
// a validity hook and the header governing_values.h.
std::vector<VariableRow> local_display_rows() {
  // The formats are as wide as the largest value: 2u for a damping up to 99, 3u for a contrast up
  // to 100, so raising a limit can mean widening its format. display_format has no entry for 0;
  // its codes run from 1 to 3, and a higher code shows fewer digits: 1 gives five (x.xxxx), 2
  // four, 3 three. The language codes run without a gap from 0 to 11, and a further language with
  // code 12 needs max_value raised as well.
  return {
      {.name = L"display_damping",
       .label = L"Display Damping|049Daempfung Anzeige",
       .help = L"Display Damping - time constant of the displayed flow value.|049Daempfung Anzeige - "
               L"Zeitkonstante der Durchflussanzeige.",
       .class_flags = {kDevice},
       .unit = L"s",
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"2u",
                .edit_format = L"2u",
                .min = i2(0),
                .max = i2(99)}},

      {.name = L"display_format",
       .label = L"Display Format|049Format Anzeige",
       .help = L"Display Format - number of significant digits of the flow value showed on the field device's "
               L"local display.|049Format Anzeige - Anzahl signifikanter Stellen des auf der Vorortanzeige "
               L"ausgegebenen Durchflusswertes.",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{1, L"x.xxxx"}, {2, L"x.xxx"}, {3, L"x.xx"}}}},

      {.name = L"display_contrast",
       .label = L"LCD Contrast|049Kontrast LCD",
       .help = L"LCD Contrast - Contrast of local Display (0 - 100%).|049Kontrast LCD - Kontrast der Vorortanzeige "
               L"(0 - 100%)",
       .class_flags = {kService},
       .unit = L"%",
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"3u",
                .edit_format = L"3u",
                .min = i2(0),
                .max = i2(100)}},

      // The languages of the local display.
      {.name = L"customer_language",
       .label = L"Language|049Sprache",
       .help = L"Language - Language of local control.|049Sprache - Sprache fuer die Vorortanzeige.",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 11,
                .entries = {{0, L"English|fr|Anglais|de|Englisch|kt|eigo"},
                            {1, L"German|fr|Allemand|de|Deutsch|kt|doitugo"},
                            {2, L"French|fr|Français|de|Französisch|kt|hurannsugo"},
                            {3, L"Spanish|fr|Espagnol|de|Spanisch|kt|supeinngo"},
                            {4, L"Italian|fr|Italien|de|Italienisch|kt|itariago"},
                            {5, L"Dutch|049Netherlands"},
                            {6, L"Danish|049Dansk"},
                            {7, L"Norwegian|049Norsk"},
                            {8, L"Swedish|049Svensk"},
                            {9, L"Finnish"},
                            {10, L"Bahasa Indonesia|049Bahasa"},
                            {11, L"Japanese"}}}},
  };
}

}  // namespace component::variables
