// The collections: the flow and pulse-output device variables with the standard member names, and the
// host's DTMData.
#include <gtest/gtest.h>

#include "platform/create.h"
#include "tests/support/test_host.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace {

using nlohmann::json;
using qirtest::TestHost;
using qirtest::wide;

// Checks the device's collections by asking a test host to compute each one and comparing the JSON
// it returns with a hand-written table. One parameterized test runs per table row and compares
// label, help and members in a single equality, so a changed text, reference or member order fails
// it. Two further tests go around that comparison: one looks up single members through the host's
// kernel, and the other fills a collection again and expects the same result. Each test makes its
// own TestHost, so nothing carries over from one to the next.
struct Member {
  // The member's name as the collection spells it, case included. It is the key for lookups, so it
  // is unique within a collection, while different collections may reuse it: DIGITAL_UNITS stands
  // in both flow_rate_0 and pulse_output_0.
  const char* name;
  // The device variable the member refers to. Several members may share one: DIGITAL_UNITS,
  // SENSOR_UNITS and RANGE_UNITS of flow_rate_0 all lead to flow_units.
  const char* variable;
  // Compared as one whole string, with the text first and then pairs of language code and text, as
  // in "URV|fr|VHE|de|Meßende|kt|.b.URV.e."; no language is picked out. A member without a
  // description has "" here and not null, because this pointer goes into the JSON unchecked.
  const char* description;
  // Same form and same rule about null as the description. Not every help has all the languages:
  // that of SENSOR_SERIAL_NUMBER ends with its de text, and those of pulse_output_0 have the first
  // text alone.
  const char* help;
};

// One expected collection. The strings are pointers to literals, which live as long as the
// program, so copying a case into the test parameters is cheap and leaves nothing dangling.
struct CollectionCase {
  const char* name;
  // Null and "" are different expectations here: null means the computed label is JSON null, while
  // "" would demand an empty string.
  const char* label;  // null: none
  const char* help;   // null: none
  // In the device's order, which is part of what is tested: moving a row makes the comparison fail
  // even when the set of members is the same.
  std::vector<Member> members;
};

// Rows that look like slips are meant to match as they stand. ALARM_CODE and ALARM_CODE_P33 carry
// identical texts but refer to flow_alarm_select and flow_alarm_type; TRANSFER_FUNCTION refers to
// a variable without the flow_ prefix; and DIGITAL_VALUE of pulse_output_0 refers to
// flow_totalisator. DTMData has neither label nor help, and its two members have empty texts, so
// it covers both ways of having no text. The accented letters need the source to stay in UTF-8,
// the encoding JSON strings hold.
const CollectionCase kCollections[] = {
    {"flow_rate_0",
     "Flo rate|fr|Débit|de|Durchflußrate|kt|ryuuryou re-to",
     "Flow Sensor - Hardware that measures flow rate.|049",
     {
         {"DIGITAL_UNITS", "flow_units", "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni",
          "Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit.|fr|Unité de variable d'instrument- Unité physique à afficher avec la représentation numérique, l'étendue de mesure réglée minimum, la valeur haute d'échelle, la valeur basse d'échelle, le maxi de gamme et le mini de gamme.|de|Einheit Variable Feldgerät- Physikal.Einheit angezeigt mit dem digitalen Wert für min.Meßspanne, Meßende, Meßanfang, untere Meßbereichsgrenze und obere Meßbereichsgrenze.|kt|fwi-rudodebaisu bariaburu tanni - tanniha dezitaruti, saisyousupann, .b.Upper .e.rennziti, .b.Lower .e.rennziti, .b.Lower .e.sennsa-rimiltuto, .b.Upper .e.sennsa-rimiltutono hyouzini siyousaremasu."},
         {"DIGITAL_VALUE", "flow_value", "",
          "Field Device Variable Value- Digital value that changes magnitude with respect to time with no user intervention.|fr|Valeur de variable d'instrument- Valeur numérique qui varie dans le temps sans l'intervention de l'utilisateur.|de|Wert Variable Feldgerät- digitaler Wert, der sich ohne Zutun des Anwenders zeitweise verändert.|kt|fwi-rudodebaisu bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
         {"ANALOG_VALUE", "flow_analog_value", "AO|fr|AO|de|Analogausgang|kt|.b.AO.e.",
          "Analog Output- Measurable physical output which changes with respect to time, without user intervention.|fr|Sortie analogique- Grandeur de sortie mesurable qui varie dans le temps sans intervention de l'utilisateur.|de|Analogausgang- meßbarer physischer Ausgang der seinen Wert zeitweise ohne Zutun des Bedieners ändert.|kt|anarogusyuturyoku - sokuteitino buturiteki syuturyokuha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
         {"PERCENT_RANGE", "flow_percent_range", "% rnge|fr|% éch|de|% Meßspanne|kt|% rennzi",
          "Percent of Range- Variable that tracks the Digital Value representation with respect to the range defined by the Lower Range Value and Upper Range Value, for normal operating modes. The units of this variable are always in percent.|fr|Pourcentage d'échelle- Variable qui, dans les modes de fonctionnement normaux, suit la représentation numérique sur l'étendue de mesure définie par les valeurs haute et basse de l'échelle. Cette variable est toujours exprimée en pourcentage.|de|Prozent Meßspanne- Variable, die den dig. Wert darstellt mit Bezug zur Meßspanne, die durch Meßanfang und Meßende bestimmt ist. Für normale Betriebsbedinungen. Die Einheit ist immer Prozent.|kt|%rennzi - no-maru opere-thinngu mo-dodeno .b.Lower/Upper .e.rennzitiniyoru dezitaruti hyouzidesu. tanniha tuneni pa-senntodesu."},
         {"SENSOR_UNITS", "flow_units", "Snsr unit|fr|Unité capt|de|Sensoreinheit|kt|sennsa-rimiltuto",
          "Sensor Limit Units and Minimum Span Units- Engineering unit to be displayed with the Upper Sensor Limit, Lower Sensor Limit, and Minimum Span.|fr|Unité de maxi/mini de gamme et unité d'étendue de mesure réglée minimum- Unité physique à afficher avec le maxi de gamme, le mini de gamme et l'étendue de mesure réglée minimum.|de|Einheiten Meßgrenzen des Sensors und min.Meßspanne- Physikal.Einheit angezeigt mit unterer und oberer Meßbereichsgrenze und min.Meßspanne.|kt|sennsa-rimiltuto tanni oyobi saisyousupann tanni - .b.Upper/Lower .e.sennsa-rimiltuto oyobi saisyousupannwo hyouzisurutokino tannidesu."},
         {"UPPER_SENSOR_LIMIT", "flow_upper_sensor_limit", "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e.",
          "Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value.|fr|Maxi de gamme de capteur- Valeur maximum qu'on peut donner à la valeur haute de l'échelle.|de|Wert obere Meßbereichsgrenze- bestimmt den max.nutzbaren Wert für das Meßende.|kt|.b.USL.e.ti (altupa- sennsa- rimiltutoti) - .b.Upper .e.rennzitide siyoudekiru saikouno ataiwo simesiteimasu."},
         {"LOWER_SENSOR_LIMIT", "flow_lower_sensor_limit", "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e.",
          "Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value.|fr|Mini de gamme de capteur- Valeur maximum qu'on peut donner à la valeur basse de l'échelle.|de|Wert untere Meßbereichsgrenze- bestimmt den min.nutzbaren Wert für den Meßanfang.|kt|.b.LSL.e.ti (roua- sennsa- rimiltutoti) - .b.Lower .e.rennzitide siyoudekiru saisyouno ataiwo simesiteimasu."},
         {"MINIMUM_SPAN", "flow_minimum_span", "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann",
          "Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and the Lower Range Value.|fr|Etendue de mesure réglée minimum- Ecart minimum admissible entre les valeurs haute et basse de l'échelle.|de|Wert min.Meßspanne- bestimmt die kleinste zulässige Differenz zwischen Meßanfang und Meßende.|kt|saisyou supann - .b.Lower .e.rennzitikara .b.Upper .e.rennzitimadeno siyoudekiru saisyouhabawo simesiteimasu."},
         {"SENSOR_SERIAL_NUMBER", "flow_sensor_serial_number", "Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e.",
          "Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation or Field Device variable is primarily derived.|fr|Numéro de série de capteur- Identifie de façon unique le capteur pour lequel la représentation numérique ou la variable d'instrument sont définies.|de|Sensor Seriennummer- bestimmt eindeutig den Sensor von dem der digitale Wert oder die Variable des Feldgerätes hauptsächlich erlangt wird."},
         {"ALARM_CODE", "flow_alarm_select", "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
          "Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value representation may not be determinate.|fr|Type d'alarme de sortie analogique- Définit la façon dont se comporte la sortie analogique quand l'instrument détecte qu'il n'est pas certain que la sortie analogique suive la variable d'instrument correspondante. NOTA- La représentation numérique peut être indéterminée.|de|Analogausgang Alarmart- bestimmt das Verhalten des Analogausgangs, wenn das Feldgerät feststellt, daß der Analogausgang möglicherweise nicht mehr in Uebereinstimmung mit der Variablen des Feldgeräts ist. ANMERKUNG- Der digitale Wert kann unbestimmt sein.|kt|.b.AO .e.ara-mutaipu (anarogusyuturyoku ara-mutaipu) - anarogusyuturyokuga fwi-rudodebaisu bariaburuni tuizyuudekinaitokini anarogusyuturyokuwo dousuruka teigisimasu. .b.Note - .e.dezitaruti hyouziniha eikyousimasenn."},
         {"ALARM_CODE_P33", "flow_alarm_type", "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
          "Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value representation may not be determinate.|fr|Type d'alarme de sortie analogique- Définit la façon dont se comporte la sortie analogique quand l'instrument détecte qu'il n'est pas certain que la sortie analogique suive la variable d'instrument correspondante. NOTA- La représentation numérique peut être indéterminée.|de|Analogausgang Alarmart- bestimmt das Verhalten des Analogausgangs, wenn das Feldgerät feststellt, daß der Analogausgang möglicherweise nicht mehr in Uebereinstimmung mit der Variablen des Feldgeräts ist. ANMERKUNG- Der digitale Wert kann unbestimmt sein.|kt|.b.AO .e.ara-mutaipu (anarogusyuturyoku ara-mutaipu) - anarogusyuturyokuga fwi-rudodebaisu bariaburuni tuizyuudekinaitokini anarogusyuturyokuwo dousuruka teigisimasu. .b.Note - .e.dezitaruti hyouziniha eikyousimasenn."},
         {"TRANSFER_FUNCTION", "transfer_function", "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu",
          "Transfer Function- Defines the transformation function that will be applied from the Field Device Variable to the Analog Output, and Percent Range. The Transfer Function does not affect the Digital Value representation.|fr|Fonction de transfert- Relation entre la variable d'instrument et la sortie analogique ou le pourcentage de l'échelle. La fonction de transfert est sans effet sur la représentation numérique.|de|Uebertragungsfunktion- bestimmt die Umrechnungsfunktion im Feldgerät zum analogen Ausgang und Prozentwert der Meßspanne. Die Uebertragungsfunktion beeinflußt den digitalen Wert nicht.|kt|dennsou taipu - fwi-rudodebaisuno anarogusyuturyokuto pa-senntorennzino dennsou taipuwo teigisimasu. koreha dezitaruti hyouziniha eikyousimasenn."},
         {"RANGE_UNITS", "flow_units", "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni",
          "Range Unit- Engineering unit to be displayed with the Upper Range Value and Lower Range Value.|fr|Unité d'échelle- Unité physique à afficher avec les valeurs haute et basse de l'échelle.|de|Einheit- angezeigte physikal.Einheit mit den Werten für Meßanfang und Meßende.|kt|rennzi tanni - tanniha .b.Upper .e.rennzitito .b.Lower .e.rennzitino hyouzini siyousaremasu."},
         {"UPPER_RANGE_VALUE", "flow_upper_range_value", "URV|fr|VHE|de|Meßende|kt|.b.URV.e.",
          "Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% point of the Percent Range are derived. In addition, the Upper Range Value defines an operational endpoint which the alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.|fr|Valeur haute échelle- Valeur extrême par rapport à laquelle la valeur analogique, le point 100% de l'échelle et les alarmes correspondantes sont définis.|de|Meßende- bestimmt den Endpunkt für das analoge Ausgangssignal und den 100% Punkt des entsprechenden Prozentbereiches. Zusätzlich bestimmt das Meßende einen Arbeits-Endpunkt von dem die Alarme für den Analogausgang, als auch für den entsprechenden digitalen Wert erlangt werden.|kt|.b.URV (.e.altupa- rennzi baryu-) - anarogusyuturyokunitaisuru opere-syonnzyouno enndopoinntonokotode pa-sennto rennzino 100%ni soutousimasu."},
         {"LOWER_RANGE_VALUE", "flow_lower_range_value", "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e.",
          "Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point of the Percent Range are derived. In addition, the Lower Range Value defines an operational endpoint which the alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.|fr|Valeur basse échelle- Valeur extrême par rapport à laquelle la valeur analogique, le point 0% de l'échelle et les alarmes correspondantes sont définis.|de|Meßanfang- bestimmt den Anfangspunkt für das analoge Ausgangssignal und den 0% Punkt des entsprechenden Prozentbereiches. Zusätzlich bestimmt der Meßanfang einen Arbeits-Endpunkt von dem die Alarme für den Analogausgang, als auch für den entsprechenden digitalen Wert erlangt werden.|kt|.b.LRV (.e.roua- rennzi baryu-) - anarogusyuturyokunitaisuru opere-syonnzyouno enndopoinntonokotode pa-sennto rennzino 0%ni soutousimasu."},
         {"DAMPING_VALUE", "flow_damping_value", "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu",
          "Damping Value- Damping time constant applied to both the Digital Value representation and Analog Value of the respective Analog Output. The units of this variable are always in seconds.|fr|Amortissement- Constante de temps d'amortissement appliquée à la représentation numérique et à la valeur analogique de la sortie analogique correspondante. Cette variable est toujours exprimée en secondes.|de|Dämpfungswert- Dämpfungszeit, die auf den digitalen Ausgangswert als auch auf den entsprechenden analogen Ausgang wirkt. Die Angabe erfolgt immer in Sekunden.|kt|dannpinngu - dannpinngu taimuha dezitaruhyouzito anarogusyuturyokunikannkeisuru anarogubaryu-no ryouhouni sayousimasu. tannihatuneni byoude arawasimasu."},
     }},
    {"pulse_output_0",
     "FO1 Puls out|fr|Imp sortie fréq 1|de|Impulsausgang|kt|.b.FO1 .e.parususyuturyoku",
     "Pulse Output - Scaled frequency output from 0-10000 Hz, linear with input.",
     {
         {"DIGITAL_UNITS", "pulse_output_units", "FO1 Puls out unit|fr|Unité sortie fq 1|de|FO1 Einh.Freq.aus|kt|.b.FO1 .e.parususyuturyoku tanni",
          "Pulse output units - Engineering units displayed with the frequency and totalizer output values"},
         {"DIGITAL_VALUE", "flow_totalisator", "",
          "Pulse output value - scaled frequency output from 0-10000 Hz, linear with input"},
     }},
    {"DTMData",
     nullptr,
     nullptr,
     {
         {"TAG", "tag", "",
          ""},
         {"ADDRESSNr", "polling_address", "",
          ""},
     }},
};

// Both branches build a json so that the conditional has one type. The null test has to come
// first, because making a JSON string from a null pointer is undefined; an empty text passes it
// and stays the string "".
json text_or_null(const char* text) { return text ? json(text) : json(nullptr); }

// Empty on purpose: the fixture only carries the CollectionCase, and the host is made inside the
// test body.
class CollectionTest : public testing::TestWithParam<CollectionCase> {};

// Builds the expected JSON from the table row and compares it with the computed one in one step.
// JSON arrays compare element by element, so member order counts; JSON objects compare by key, so
// the order in which label, help and members are written here does not.
TEST_P(CollectionTest, HasItsTextsAndMembersInOrder) {
  const auto& c = GetParam();
  // Starts as an array explicitly, since a default json is null and a case without members would
  // then expect null instead of an empty list.
  json members = json::array();
  for (const auto& m : c.members) {
    // The braces hold pairs that each begin with a string, which the JSON library turns into an
    // object, so one object is appended per member. For TAG of DTMData it is name "TAG", ref with
    // name "tag" and kind 0, and two empty texts. The kind is fixed at 0 because all rows refer to
    // variables; a member referring to another kind of item would need a field for it in Member.
    members.push_back({{"name", m.name},
                       {"ref", {{"name", m.variable}, {"kind", 0}}},
                       {"description", m.description},
                       {"help", m.help}});
  }
  TestHost host;
  // The label and help keys are expected even where the collection has none, with null as their
  // value: for DTMData the object still has three keys, and leaving one out would not compare
  // equal.
  EXPECT_EQ(host.compute(wide(c.name)),
            (json{{"label", text_or_null(c.label)}, {"help", text_or_null(c.help)}, {"members", members}}));
  // Computing a collection must also be silent. A result that matches but leaves a message in the
  // host's log still fails the case.
  EXPECT_TRUE(host.log().empty());
}

// The collection name becomes the last part of the test name, for example
// AllCollections/CollectionTest.HasItsTextsAndMembersInOrder/flow_rate_0. GoogleTest accepts only
// letters, digits and underscores there and wants each name once, so a new row needs a unique name
// of that form.
INSTANTIATE_TEST_SUITE_P(AllCollections, CollectionTest, testing::ValuesIn(kCollections),
                         [](const auto& info) { return std::string(info.param.name); });

// Finds a member in two steps, as a reference to the collection is resolved first and the member
// is then asked for by name. The result is null when the collection has no member of that name, so
// callers test it before use. The test that calls this enters the host's call state beforehand.
host::Ptr<host::IItem> member(TestHost& host, const wchar_t* collection, const wchar_t* name) {
  auto ref = platform::create<host::IItemRef>();
  // The kind is set together with the name, since a reference identifies an item by both.
  ref->Set(collection, host::kCollectionRef);
  return host.kernel()->CollectionMember(host.kernel()->Collection(ref), name);
}

// Member names are matched exactly as the collection spells them.
TEST(Collections, MembersAreFoundByTheirExactNames) {
  TestHost host;
  // Kept in a named variable so that it lasts until the end of the test; an unnamed result would
  // be gone after this statement, before the first lookup.
  const auto in_call = host.in_call();  // the test asks and makes as the component does
  auto address = member(host, L"DTMData", L"ADDRESSNr");
  // Asserts rather than expects, because the next line dereferences the pointer and the test has
  // to stop here if it is null.
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->Reference()->Name(), L"polling_address");
  // Differs from the name found above only in the case of its last letter, so a lookup that
  // ignored case would find polling_address and fail here.
  EXPECT_EQ(member(host, L"DTMData", L"ADDRESSNR"), nullptr);
  // RANGE_UNITS is the last of the three members that refer to flow_units, which shows that the
  // member's own name is what is searched, while the reference leads to the variable's name.
  auto units = member(host, L"flow_rate_0", L"RANGE_UNITS");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->Reference()->Name(), L"flow_units");
}

// Computes the collection, has the model fill a collection object directly, then computes it
// again. The result must not depend on how often it was asked for: if members were added to those
// of an earlier request, the 2 members of pulse_output_0 would become 4 and the last comparison
// would fail.
TEST(Collections, RepeatedRequestsGiveTheSameCollection) {
  TestHost host;
  auto first = host.compute(L"pulse_output_0");
  auto collection = host.collection(L"pulse_output_0");
  host.model().ComputeCollectionAttrs(host.kernel(), host.component_model(), L"pulse_output_0", collection);
  EXPECT_EQ(host.compute(L"pulse_output_0"), first);
}

}  // namespace
// clang-format on
