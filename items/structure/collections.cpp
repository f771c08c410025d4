// The collections: the two device variables that transmitter_variables lists, whose members carry the
// standard member names the universal and common-practice commands reach the primary variable through,
// and DTMData, the host's group of the values it addresses the device with.
#include "items/structure/structure_rows.h"

// The tables below keep their hand layout, one row per item as the device lists them.
// clang-format off
namespace component::structure {

// Gives the collections as a mapping from member names to variables, so that one member name can
// be used whichever collection is the primary variable. DIGITAL_VALUE leads to flow_value in
// flow_rate_0 but to flow_totalisator in pulse_output_0. Several members may lead to one variable:
// DIGITAL_UNITS, SENSOR_UNITS and RANGE_UNITS of flow_rate_0 all name flow_units, so they cannot
// differ in value. ALARM_CODE and ALARM_CODE_P33 share their texts but name different variables,
// flow_alarm_select and flow_alarm_type. The second is the one the parameter map holds, at index
// 0x16.
const std::vector<CollectionRow>& collections() {
  // label, help (null: none), members in order: name, variable, description, help.
  static const std::vector<CollectionRow> rows = {
      {L"flow_rate_0",
       L"Flo rate|fr|Débit|de|Durchflußrate|kt|ryuuryou re-to",
       L"Flow Sensor - Hardware that measures flow rate.|049",
       {
           {L"DIGITAL_UNITS", L"flow_units",
            L"Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni",
            L"Field Device Variable Unit- Engineering unit to be displayed with the Digital Value representation, Minimum Span, Upper Range Value, Lower Range Value, Lower Sensor Limit, and Upper Sensor Limit.|fr|Unité de variable d'instrument- Unité physique à afficher avec la représentation numérique, l'étendue de mesure réglée minimum, la valeur haute d'échelle, la valeur basse d'échelle, le maxi de gamme et le mini de gamme.|de|Einheit Variable Feldgerät- Physikal.Einheit angezeigt mit dem digitalen Wert für min.Meßspanne, Meßende, Meßanfang, untere Meßbereichsgrenze und obere Meßbereichsgrenze.|kt|fwi-rudodebaisu bariaburu tanni - tanniha dezitaruti, saisyousupann, .b.Upper .e.rennziti, .b.Lower .e.rennziti, .b.Lower .e.sennsa-rimiltuto, .b.Upper .e.sennsa-rimiltutono hyouzini siyousaremasu."},
           {L"DIGITAL_VALUE", L"flow_value",
            L"",
            L"Field Device Variable Value- Digital value that changes magnitude with respect to time with no user intervention.|fr|Valeur de variable d'instrument- Valeur numérique qui varie dans le temps sans l'intervention de l'utilisateur.|de|Wert Variable Feldgerät- digitaler Wert, der sich ohne Zutun des Anwenders zeitweise verändert.|kt|fwi-rudodebaisu bariaburu - dezitarutiha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
           {L"ANALOG_VALUE", L"flow_analog_value",
            L"AO|fr|AO|de|Analogausgang|kt|.b.AO.e.",
            L"Analog Output- Measurable physical output which changes with respect to time, without user intervention.|fr|Sortie analogique- Grandeur de sortie mesurable qui varie dans le temps sans intervention de l'utilisateur.|de|Analogausgang- meßbarer physischer Ausgang der seinen Wert zeitweise ohne Zutun des Bedieners ändert.|kt|anarogusyuturyoku - sokuteitino buturiteki syuturyokuha zikannni ookikukannkeisi yu-za-no kannsyouniha eikyousaremasenn."},
           {L"PERCENT_RANGE", L"flow_percent_range",
            L"% rnge|fr|% éch|de|% Meßspanne|kt|% rennzi",
            L"Percent of Range- Variable that tracks the Digital Value representation with respect to the range defined by the Lower Range Value and Upper Range Value, for normal operating modes. The units of this variable are always in percent.|fr|Pourcentage d'échelle- Variable qui, dans les modes de fonctionnement normaux, suit la représentation numérique sur l'étendue de mesure définie par les valeurs haute et basse de l'échelle. Cette variable est toujours exprimée en pourcentage.|de|Prozent Meßspanne- Variable, die den dig. Wert darstellt mit Bezug zur Meßspanne, die durch Meßanfang und Meßende bestimmt ist. Für normale Betriebsbedinungen. Die Einheit ist immer Prozent.|kt|%rennzi - no-maru opere-thinngu mo-dodeno .b.Lower/Upper .e.rennzitiniyoru dezitaruti hyouzidesu. tanniha tuneni pa-senntodesu."},
           {L"SENSOR_UNITS", L"flow_units",
            L"Snsr unit|fr|Unité capt|de|Sensoreinheit|kt|sennsa-rimiltuto",
            L"Sensor Limit Units and Minimum Span Units- Engineering unit to be displayed with the Upper Sensor Limit, Lower Sensor Limit, and Minimum Span.|fr|Unité de maxi/mini de gamme et unité d'étendue de mesure réglée minimum- Unité physique à afficher avec le maxi de gamme, le mini de gamme et l'étendue de mesure réglée minimum.|de|Einheiten Meßgrenzen des Sensors und min.Meßspanne- Physikal.Einheit angezeigt mit unterer und oberer Meßbereichsgrenze und min.Meßspanne.|kt|sennsa-rimiltuto tanni oyobi saisyousupann tanni - .b.Upper/Lower .e.sennsa-rimiltuto oyobi saisyousupannwo hyouzisurutokino tannidesu."},
           {L"UPPER_SENSOR_LIMIT", L"flow_upper_sensor_limit",
            L"USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e.",
            L"Upper Sensor Limit Value- Defines the maximum usable value for the Upper Range Value.|fr|Maxi de gamme de capteur- Valeur maximum qu'on peut donner à la valeur haute de l'échelle.|de|Wert obere Meßbereichsgrenze- bestimmt den max.nutzbaren Wert für das Meßende.|kt|.b.USL.e.ti (altupa- sennsa- rimiltutoti) - .b.Upper .e.rennzitide siyoudekiru saikouno ataiwo simesiteimasu."},
           {L"LOWER_SENSOR_LIMIT", L"flow_lower_sensor_limit",
            L"LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e.",
            L"Lower Sensor Limit Value- Defines the minimum usable value for the Lower Range Value.|fr|Mini de gamme de capteur- Valeur maximum qu'on peut donner à la valeur basse de l'échelle.|de|Wert untere Meßbereichsgrenze- bestimmt den min.nutzbaren Wert für den Meßanfang.|kt|.b.LSL.e.ti (roua- sennsa- rimiltutoti) - .b.Lower .e.rennzitide siyoudekiru saisyouno ataiwo simesiteimasu."},
           {L"MINIMUM_SPAN", L"flow_minimum_span",
            L"Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann",
            L"Minimum Span Value- Defines the smallest allowable difference between the Upper Range Value and the Lower Range Value.|fr|Etendue de mesure réglée minimum- Ecart minimum admissible entre les valeurs haute et basse de l'échelle.|de|Wert min.Meßspanne- bestimmt die kleinste zulässige Differenz zwischen Meßanfang und Meßende.|kt|saisyou supann - .b.Lower .e.rennzitikara .b.Upper .e.rennzitimadeno siyoudekiru saisyouhabawo simesiteimasu."},
           {L"SENSOR_SERIAL_NUMBER", L"flow_sensor_serial_number",
            L"Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e.",
            L"Sensor Serial Number- Uniquely identifies the sensor from which the Digital Value representation or Field Device variable is primarily derived.|fr|Numéro de série de capteur- Identifie de façon unique le capteur pour lequel la représentation numérique ou la variable d'instrument sont définies.|de|Sensor Seriennummer- bestimmt eindeutig den Sensor von dem der digitale Wert oder die Variable des Feldgerätes hauptsächlich erlangt wird."},
           {L"ALARM_CODE", L"flow_alarm_select",
            L"AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
            L"Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value representation may not be determinate.|fr|Type d'alarme de sortie analogique- Définit la façon dont se comporte la sortie analogique quand l'instrument détecte qu'il n'est pas certain que la sortie analogique suive la variable d'instrument correspondante. NOTA- La représentation numérique peut être indéterminée.|de|Analogausgang Alarmart- bestimmt das Verhalten des Analogausgangs, wenn das Feldgerät feststellt, daß der Analogausgang möglicherweise nicht mehr in Uebereinstimmung mit der Variablen des Feldgeräts ist. ANMERKUNG- Der digitale Wert kann unbestimmt sein.|kt|.b.AO .e.ara-mutaipu (anarogusyuturyoku ara-mutaipu) - anarogusyuturyokuga fwi-rudodebaisu bariaburuni tuizyuudekinaitokini anarogusyuturyokuwo dousuruka teigisimasu. .b.Note - .e.dezitaruti hyouziniha eikyousimasenn."},
           {L"ALARM_CODE_P33", L"flow_alarm_type",
            L"AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
            L"Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects that the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital Value representation may not be determinate.|fr|Type d'alarme de sortie analogique- Définit la façon dont se comporte la sortie analogique quand l'instrument détecte qu'il n'est pas certain que la sortie analogique suive la variable d'instrument correspondante. NOTA- La représentation numérique peut être indéterminée.|de|Analogausgang Alarmart- bestimmt das Verhalten des Analogausgangs, wenn das Feldgerät feststellt, daß der Analogausgang möglicherweise nicht mehr in Uebereinstimmung mit der Variablen des Feldgeräts ist. ANMERKUNG- Der digitale Wert kann unbestimmt sein.|kt|.b.AO .e.ara-mutaipu (anarogusyuturyoku ara-mutaipu) - anarogusyuturyokuga fwi-rudodebaisu bariaburuni tuizyuudekinaitokini anarogusyuturyokuwo dousuruka teigisimasu. .b.Note - .e.dezitaruti hyouziniha eikyousimasenn."},
           {L"TRANSFER_FUNCTION", L"transfer_function",
            L"Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu",
            L"Transfer Function- Defines the transformation function that will be applied from the Field Device Variable to the Analog Output, and Percent Range. The Transfer Function does not affect the Digital Value representation.|fr|Fonction de transfert- Relation entre la variable d'instrument et la sortie analogique ou le pourcentage de l'échelle. La fonction de transfert est sans effet sur la représentation numérique.|de|Uebertragungsfunktion- bestimmt die Umrechnungsfunktion im Feldgerät zum analogen Ausgang und Prozentwert der Meßspanne. Die Uebertragungsfunktion beeinflußt den digitalen Wert nicht.|kt|dennsou taipu - fwi-rudodebaisuno anarogusyuturyokuto pa-senntorennzino dennsou taipuwo teigisimasu. koreha dezitaruti hyouziniha eikyousimasenn."},
           {L"RANGE_UNITS", L"flow_units",
            L"Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni",
            L"Range Unit- Engineering unit to be displayed with the Upper Range Value and Lower Range Value.|fr|Unité d'échelle- Unité physique à afficher avec les valeurs haute et basse de l'échelle.|de|Einheit- angezeigte physikal.Einheit mit den Werten für Meßanfang und Meßende.|kt|rennzi tanni - tanniha .b.Upper .e.rennzitito .b.Lower .e.rennzitino hyouzini siyousaremasu."},
           {L"UPPER_RANGE_VALUE", L"flow_upper_range_value",
            L"URV|fr|VHE|de|Meßende|kt|.b.URV.e.",
            L"Upper Range Value- Defines the operational endpoint from which the Analog Value, and the 100% point of the Percent Range are derived. In addition, the Upper Range Value defines an operational endpoint which the alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.|fr|Valeur haute échelle- Valeur extrême par rapport à laquelle la valeur analogique, le point 100% de l'échelle et les alarmes correspondantes sont définis.|de|Meßende- bestimmt den Endpunkt für das analoge Ausgangssignal und den 100% Punkt des entsprechenden Prozentbereiches. Zusätzlich bestimmt das Meßende einen Arbeits-Endpunkt von dem die Alarme für den Analogausgang, als auch für den entsprechenden digitalen Wert erlangt werden.|kt|.b.URV (.e.altupa- rennzi baryu-) - anarogusyuturyokunitaisuru opere-syonnzyouno enndopoinntonokotode pa-sennto rennzino 100%ni soutousimasu."},
           {L"LOWER_RANGE_VALUE", L"flow_lower_range_value",
            L"LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e.",
            L"Lower Range Value- Defines the operational endpoint from which the Analog Value, and the 0% point of the Percent Range are derived. In addition, the Lower Range Value defines an operational endpoint which the alarms associated with the Analog Value, and the alarms associated with the Digital Value representation are derived.|fr|Valeur basse échelle- Valeur extrême par rapport à laquelle la valeur analogique, le point 0% de l'échelle et les alarmes correspondantes sont définis.|de|Meßanfang- bestimmt den Anfangspunkt für das analoge Ausgangssignal und den 0% Punkt des entsprechenden Prozentbereiches. Zusätzlich bestimmt der Meßanfang einen Arbeits-Endpunkt von dem die Alarme für den Analogausgang, als auch für den entsprechenden digitalen Wert erlangt werden.|kt|.b.LRV (.e.roua- rennzi baryu-) - anarogusyuturyokunitaisuru opere-syonnzyouno enndopoinntonokotode pa-sennto rennzino 0%ni soutousimasu."},
           {L"DAMPING_VALUE", L"flow_damping_value",
            L"Damp|fr|Amort|de|Dämpfung|kt|dannpinngu",
            L"Damping Value- Damping time constant applied to both the Digital Value representation and Analog Value of the respective Analog Output. The units of this variable are always in seconds.|fr|Amortissement- Constante de temps d'amortissement appliquée à la représentation numérique et à la valeur analogique de la sortie analogique correspondante. Cette variable est toujours exprimée en secondes.|de|Dämpfungswert- Dämpfungszeit, die auf den digitalen Ausgangswert als auch auf den entsprechenden analogen Ausgang wirkt. Die Angabe erfolgt immer in Sekunden.|kt|dannpinngu - dannpinngu taimuha dezitaruhyouzito anarogusyuturyokunikannkeisuru anarogubaryu-no ryouhouni sayousimasu. tannihatuneni byoude arawasimasu."},
       }},
      {L"pulse_output_0",
       L"FO1 Puls out|fr|Imp sortie fréq 1|de|Impulsausgang|kt|.b.FO1 .e.parususyuturyoku",
       L"Pulse Output - Scaled frequency output from 0-10000 Hz, linear with input.",
       {
           {L"DIGITAL_UNITS", L"pulse_output_units",
            L"FO1 Puls out unit|fr|Unité sortie fq 1|de|FO1 Einh.Freq.aus|kt|.b.FO1 .e.parususyuturyoku tanni",
            L"Pulse output units - Engineering units displayed with the frequency and totalizer output values"},
           {L"DIGITAL_VALUE", L"flow_totalisator",
            L"",
            L"Pulse output value - scaled frequency output from 0-10000 Hz, linear with input"},
       }},
      {L"DTMData",
       nullptr,
       nullptr,
       {
           {L"TAG", L"tag",
            L"",
            L""},
           {L"ADDRESSNr", L"polling_address",
            L"",
            L""},
       }},
  };
  // The names in the table are looked up as text, so they have to match their users exactly. The
  // menu engine asks the host for the collection DTMData and then for a member: an entry made with
  // dtm_member(L"TAG") ends at the variable tag, and one made with ADDRESSNr ends at
  // polling_address, which command 6 writes. A missing collection or member fails the whole menu
  // request. Likewise, transmitter_variables refers to flow_rate_0 and pulse_output_0 by name.
  // pulse_output_0 has only DIGITAL_UNITS and DIGITAL_VALUE, so a request for another member, such
  // as DAMPING_VALUE, has no row there.
  return rows;
}

}  // namespace component::structure
// clang-format on
