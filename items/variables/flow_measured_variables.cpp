// Measured flow, its range values, damping, low flow cutoff and the dual range.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// The second range and the active-range indication exist only in dual range mode.
bool dual_range_on(const Context& c) { return !value_is(c, L"flow_range_switch", 0); }

}  // namespace

// dual_range_on ties three of these rows together. flow_range_switch governs flow_range2_value and
// flow_range_status: at 0, "Off", both become invalid, and at 1, "On", both are valid. The switch
// has no validity hook of its own, so the mode can be turned on again while the other two are
// invalid. The rule compares with 0 only, so any other value counts as dual range.
// flow_range1_value has no hook and does not depend on the mode. The order of the rows here is not
// the registration order, which device_variable_order() gives.
std::vector<VariableRow> measured_value_rows() {
  // Formats left out fall back to the engine's %G: flow_value is displayed with .5g but has no
  // edit format of its own. Limits are written only where a row gives them. flow_damping_value
  // gets the display format .2f, the edit format 5.2f, the minimum 0.01 and the maximum 100, so a
  // damping of 0 lies outside its range, whereas low_flow_cutoff and the two range values start at
  // 0 and have no maximum. The minimum 0.01 needs r8 because it is a fraction; the whole numbers
  // use i2. The lower and upper range values carry no fixed limits here.
  return {
      {.name = L"flow_value",
       .label = L"PV|fr|VP|de|PV|kt|.b.PV.e.",
       .help = L"Field Device Variable Value- Digital value that changes magnitude with respect to time with no "
               L"user intervention."
               L"|fr|Valeur de la variable de l'appareil de terrain- Valeur numérique dont l'amplitude varie dans "
               L"le temps sans intervention de l'utilisateur."
               L"|de|Wert der Feldgerätevariablen- Digitaler Wert, der sich ohne Eingriff des Benutzers mit der "
               L"Zeit ändert."
               L"|kt|hi-rudo debaisu hennsuu ti- yu-za-no sousa nasini zikann tomoni ookisa ga kawaru dezitaru ti.",
       .class_flags = {kInput, kDynamic},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Float, .display_format = L".5g"}},

      {.name = L"flow_percent_range",
       .label = L"PV % rnge|fr|% échelle VP|de|PV % Meßspanne|kt|.b.PV %.e.rennzi",
       .help = L"Percent of Range- Variable that tracks the Digital Value representation with respect to the range "
               L"defined by the Lower Range Value and Upper Range Value, for normal operating modes. The units of "
               L"this variable are always in percent."
               L"|fr|Pourcentage d'échelle- Variable qui suit la valeur numérique par rapport à l'échelle définie "
               L"par la valeur basse et la valeur haute d'échelle, dans les modes de fonctionnement normaux. "
               L"L'unité de cette variable est toujours le pourcentage."
               L"|de|Prozent der Meßspanne- Variable, die im normalen Betrieb dem Digitalwert im Verhältnis zu dem "
               L"durch Meßanfang und Meßende festgelegten Bereich folgt. Die Einheit dieser Variablen ist immer "
               L"Prozent."
               L"|kt|rennzi pa-sennto- tuuzyou unntenn mo-do de .b.LRV.e. to .b.URV.e. de teigi sareta rennzi ni "
               L"taisuru dezitaru ti wo tuizyuu suru hennsuu. tanni wa tuneni .b.%.e. desu.",
       .class_flags = {kInput, kDynamic},
       .unit = L"%|kt|%",
       .type = {.kind = TypeKind::Float, .display_format = L".2f", .edit_format = L".2f"}},

      {.name = L"transfer_function",
       .label = L"Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu",
       .help = L"Transfer Function- Defines the transformation function that will be applied from the Field Device "
               L"Variable to the Analog Output, and Percent Range. The Transfer Function does not affect the "
               L"Digital Value representation."
               L"|fr|Fonction de transfert- Définit la fonction de transformation appliquée de la variable de "
               L"l'appareil de terrain à la sortie analogique et au pourcentage d'échelle. La fonction de transfert "
               L"n'affecte pas la valeur numérique."
               L"|de|Übertragungsfunktion- Legt die Funktion fest, mit der die Feldgerätevariable auf den "
               L"Analogausgang und die Meßspanne in Prozent abgebildet wird. Die Übertragungsfunktion wirkt nicht "
               L"auf den Digitalwert."
               L"|kt|dennsou kannsuu- hi-rudo debaisu hennsuu kara anarogu syuturyoku oyobi rennzi pa-sennto e no "
               L"hennkann kannsuu wo teigi simasu. dezitaru ti ni wa eikyou simasenn.",
       .class_flags = {kAnalogOutput},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 253,
                .entries = {{0, L"Linear|fr|Linéaire|de|Linear|kt|rinia"},
                            {1, L"Sq root|fr|Racine carrée|de|Radiziert|kt|sukuwhea ru-to"},
                            {253, L"Spcl|fr|Spécial|de|Sonder|kt|supesyaru"}}}},

      {.name = L"flow_minimum_span",
       .label = L"PV Min span|fr|EMR mini VP|de|PV min.Meßspanne|kt|.b.PV .e.saisyou supann",
       .help = L"Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and "
               L"the Lower Range Value."
               L"|fr|Etendue de mesure minimale- Définit l'écart minimal admissible entre la valeur haute et la "
               L"valeur basse d'échelle."
               L"|de|Minimale Meßspanne- Legt die kleinste zulässige Differenz zwischen Meßende und Meßanfang fest."
               L"|kt|saisyou supann- .b.URV.e. to .b.LRV.e. no sa no kyoyou saisyou ti wo teigi simasu.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".2f"}},

      {.name = L"low_flow_cutoff",
       .label = L"Lo flo cutoff|fr|Coupure bas débit|de|Schleichmengabsch|kt|ro-huro-kaltutoohu",
       .help = L"Low Flow Cutoff - Set point that determines when the process variable will indicate 0 rather than "
               L"some nominally small value.|049Schleichmengenabschaltung - Durchflussmenge, unterhalb der Null "
               L"anstelle eines kleinen Wertes ausgegeben wird.",
       .class_flags = {kAnalogOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)}},

      {.name = L"flow_lower_range_value",
       .label = L"PV LRV|fr|VBE VP|de|PV Meßanfang|kt|.b.PV LRV.e.",
       .help = L"Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point "
               L"of the Percent Range are derived. In addition, the Lower Range Value defines an operational "
               L"endpoint which the alarms associated with the Analog Value, and the alarms associated with the "
               L"Digital Value representation are derived."
               L"|fr|Valeur basse d'échelle- Définit le point limite de fonctionnement dont sont dérivés la valeur "
               L"analogique et le point 0% du pourcentage d'échelle. La valeur basse d'échelle définit en outre un "
               L"point limite dont sont dérivées les alarmes associées à la valeur analogique et à la valeur "
               L"numérique."
               L"|de|Meßanfang- Legt den Betriebsendpunkt fest, aus dem der Analogwert und der 0%-Punkt der "
               L"Meßspanne abgeleitet werden. Außerdem legt der Meßanfang einen Betriebsendpunkt fest, aus dem die "
               L"Alarme des Analogwertes und des Digitalwertes abgeleitet werden."
               L"|kt|.b.LRV.e.- anarogu ti to rennzi pa-sennto no .b.0%.e. tenn no moto ni naru sadou tanntenn wo "
               L"teigi simasu. mata, anarogu ti oyobi dezitaru ti ni kannrenn suru ara-mu no moto ni naru sadou "
               L"tanntenn mo teigi simasu.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".2f", .edit_format = L"6.2f"}},

      {.name = L"flow_upper_range_value",
       .label = L"PV URV|fr|VHE VP|de|PV Meßende|kt|.b.PV URL.e.",
       .help = L"Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% "
               L"point of the Percent Range are derived. In addition, the Upper Range Value defines an operational "
               L"endpoint which the alarms associated with the Analog Value, and the alarms associated with the "
               L"Digital Value representation are derived."
               L"|fr|Valeur haute d'échelle- Définit le point limite de fonctionnement dont sont dérivés la valeur "
               L"analogique et le point 100% du pourcentage d'échelle. La valeur haute d'échelle définit en outre "
               L"un point limite dont sont dérivées les alarmes associées à la valeur analogique et à la valeur "
               L"numérique."
               L"|de|Meßende- Legt den Betriebsendpunkt fest, aus dem der Analogwert und der 100%-Punkt der "
               L"Meßspanne abgeleitet werden. Außerdem legt das Meßende einen Betriebsendpunkt fest, aus dem die "
               L"Alarme des Analogwertes und des Digitalwertes abgeleitet werden."
               L"|kt|.b.URV.e.- anarogu ti to rennzi pa-sennto no .b.100%.e. tenn no moto ni naru sadou tanntenn "
               L"wo teigi simasu. mata, anarogu ti oyobi dezitaru ti ni kannrenn suru ara-mu no moto ni naru sadou "
               L"tanntenn mo teigi simasu.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".2f", .edit_format = L"6.2f"}},

      {.name = L"flow_damping_value",
       .label = L"PV Damp|fr|Amortissement VP|de|Dämpfung PV|kt|.b.PV .e.dannpinngu",
       .help = L"Damping Value- Damping time constant applied to both the Digital Value representation and Analog "
               L"Value of the respective Analog Output. The units of this variable are always in seconds."
               L"|fr|Amortissement- Constante de temps d'amortissement appliquée à la valeur numérique et à la "
               L"valeur analogique de la sortie analogique correspondante. L'unité de cette variable est toujours "
               L"la seconde."
               L"|de|Dämpfung- Dämpfungszeitkonstante, die auf den Digitalwert und auf den Analogwert des "
               L"zugehörigen Analogausgangs wirkt. Die Einheit dieser Variablen ist immer Sekunden."
               L"|kt|dannpinngu ti- dezitaru ti to taiou suru anarogu syuturyoku no anarogu ti no ryouhou ni "
               L"tekiyou sareru dannpinngu zikann teisuu. tanni wa tuneni byou desu.",
       .class_flags = {kInput},
       .unit = L"s|kt|.b.s.e.",
       .type = {.kind = TypeKind::Float,
                .display_format = L".2f",
                .edit_format = L"5.2f",
                .min = r8(0.01),
                .max = i2(100)}},

      {.name = L"flow_upper_sensor_limit",
       .label = L"PV USL|fr|MaxG VP|de|PV ob.Meßb.grenze|kt|.b.PV USL.e.",
       .help = L"Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value."
               L"|fr|Limite haute du capteur- Définit la valeur maximale utilisable pour la valeur haute d'échelle."
               L"|de|Obere Meßbereichsgrenze- Legt den größten verwendbaren Wert für das Meßende fest."
               L"|kt|.b.USL.e.- .b.URV.e. ni siyou dekiru saidai ti wo teigi simasu.",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Float, .display_format = L".2f", .edit_format = L"6.2f"}},

      {.name = L"flow_lower_sensor_limit",
       .label = L"PV LSL|fr|MinG VP|de|PV unt.Meßb.gr.|kt|.b.PV LSL.e.",
       .help = L"Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value."
               L"|fr|Limite basse du capteur- Définit la valeur minimale utilisable pour la valeur basse d'échelle."
               L"|de|Untere Meßbereichsgrenze- Legt den kleinsten verwendbaren Wert für den Meßanfang fest."
               L"|kt|.b.LSL.e.- .b.LRV.e. ni siyou dekiru saisyou ti wo teigi simasu.",
       .class_flags = {kService},
       .type = {.kind = TypeKind::Float, .display_format = L".2f", .edit_format = L"6.2f"}},

      {.name = L"flow_range1_value",
       .label = L"Range 1|049Endwert 1",
       .help = L"Range 1 Value - Defines the operational endpoint from which the Analog Value, and the 100% point of "
               L"the Percent Range are derived.|049Endwert 1 - Endwert fuer das analoge Ausgangssignal und den 100% "
               L"Punkt des entsprechenden Prozentbereiches.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)}},

      {.name = L"flow_range2_value",
       .label = L"Range 2|049Endwert 2",
       .help = L"Range 2 Value - Defines the operational endpoint for the second range in the dual range mode."
               L"|049Endwert 2 - Endwert fuer den zweiten Bereich bei Messbereichsumschaltung.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = dual_range_on}},

      {.name = L"flow_range_switch",
       .label = L"Dual Range|049Umschlt",
       .help = L"Dual Range - This controls the dual range mode which affects the analog output.|049"
               L"Messbereichsumschaltung - Schaltet die Messbereichsumschaltung des Stromausgangs ein.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."}, {1, L"On|fr|Marche|de|Ein|kt|.b.On.e."}}}},

      {.name = L"flow_range_status",
       .label = L"Active Range|049Akt Endwert",
       .help = L"Range Status - Indicates the active range if in dual range mode.|049Aktueller Endwert - Gibt den "
               L"aktiven Messbereich bei Messbereichsumschaltung an.",
       .class_flags = {kInput, kDynamic},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Rng 1|049Endw 1"}, {1, L"Rng 2|049Endw 2"}}},
       .hooks = {.validity = dual_range_on}},
  };
}

}  // namespace component::variables
