// The current output: its value, span, alarm behaviour and simulation.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// The current span decides the highest simulation current: 22 mA with span 3 ("4-20 mA"), 25 mA with
// span 1 ("4-20 mA (25 mA)"). The span is read afresh for each of the two entries.
void simulation_currents_of_span(const Context& c, const AddEntry& add) {
  // The values 3 and 1 are entries of current_range below, so renumbering those entries means
  // changing these tests too. write_type calls this hook after the fixed entries 0, 2, 3, 5 and 6
  // were added. With span 3 the list therefore ends in 7, "22 mA"; with span 1 it ends in 8, "25
  // mA"; with any other value only the fixed currents are offered.
  if (value_is(c, L"current_range", 3)) add({7, L"22 mA"});
  // This is a separate test, not an else branch, so the span is read here even when the entry
  // above was added. The values 7 and 8 must not collide with the fixed entries and must stay
  // within the row's largest value of 15.
  if (value_is(c, L"current_range", 1)) add({8, L"25 mA"});
}

}  // namespace

// device_rows() joins these rows with the other groups and sorts them by name, so their order here
// does not decide the registration order. flow_analog_value, for example, is registered second,
// while current_range comes much later, after the range variables of the measured values. The
// names are also the keys for find_row and for hooks that read a governing variable, so a change
// of name has to be made in those places too.
std::vector<VariableRow> current_output_rows() {
  // The two alarm rows number their choices in opposite ways: in flow_alarm_select 0 is high and 1
  // is low, while in flow_alarm_type 0 is low and 1 is high. Their codes cannot be exchanged or
  // shared. The largest value follows the highest code, not the number of entries:
  // flow_alarm_select has four entries and a largest value of 253. Each text holds its
  // translations in a single literal, behind marks such as |fr|, |de| or |049, and the engine
  // passes it on whole. Designated fields must keep the order in which VariableRow declares them.
  return {
      {.name = L"flow_analog_value",
       .label = L"AO1|fr|SA1|de|AA1|kt|.b.AO1.e.",
       .help = L"Analog Output Value- Value that tracks the Digital Value representation, under normal operating "
               L"modes."
               L"|fr|Valeur de la sortie analogique- Valeur qui suit la valeur numérique dans les modes de "
               L"fonctionnement normaux."
               L"|de|Analogausgangswert- Wert, der im normalen Betrieb dem Digitalwert folgt."
               L"|kt|anarogu syuturyoku ti- tuuzyou unntenn mo-do de dezitaru ti wo tuizyuu suru ti.",
       .class_flags = {kAnalogOutput, kDynamic},
       .handling = Handling::ReadOnly,
       .unit = L"mA|kt|.b.mA.e.",
       .type = {.kind = TypeKind::Float, .display_format = L".2f"}},

      {.name = L"flow_alarm_select",
       .label = L"AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu",
       .help = L"Analog Output Alarm Type- Defines how the Analog Output will respond when the Field Device detects "
               L"that the Analog Output may not be tracking the associated Field Device Variable. NOTE- The Digital "
               L"Value representation may not be determinate."
               L"|fr|Type d'alarme de la sortie analogique- Définit la réaction de la sortie analogique lorsque "
               L"l'appareil de terrain détecte qu'elle ne suit peut-être plus la variable associée. REMARQUE- La "
               L"valeur numérique peut être indéterminée."
               L"|de|Alarmtyp des Analogausgangs- Legt fest, wie der Analogausgang reagiert, wenn das Feldgerät "
               L"feststellt, dass er der zugehörigen Feldgerätevariablen möglicherweise nicht mehr folgt. HINWEIS- "
               L"Der Digitalwert kann unbestimmt sein."
               L"|kt|anarogu syuturyoku ara-mu taipu- anarogu syuturyoku ga kannrenn suru hi-rudo debaisu hennsuu "
               L"wo tuizyuu site inai kanousei wo kennsyutu sita toki no anarogu syuturyoku no dousa wo teigi "
               L"simasu. tyuui- dezitaru ti wa futei no baai ga arimasu.",
       .class_flags = {kAnalogOutput},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 253,
                .entries = {{0, L"Hi|fr|Haut|de|Hoch"},
                            {1, L"Lo|fr|Bas|de|Tief"},
                            {251, L"None|fr|Néant|de|Kein|kt|nasi"},
                            {253, L"Spcl|fr|Spécial|de|Sonder|kt|supesyaru"}}}},

      {.name = L"current_range",
       .label = L"Current Span|049Strombereich",
       .help = L"Current Span - always 4-20 mA with HART, max. output current can be either 25 mA or 20.5 mA.|049"
               L"Strombereich - mit HART immer 4-20 mA, max. Ausgangsstrom ist entweder 25 mA oder 20.5 mA.",
       .class_flags = {kAnalogOutput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{1, L"4-20 mA (25 mA)"}, {3, L"4-20 mA"}}}},

      {.name = L"flow_alarm_type",
       .label = L"Alarm Type|049Alarmtyp",
       .help = L"Analog Output Alarm Type - Defines how the Analog Output will respond when the Field Device detects "
               L"that the Analog Output may not be tracking the associated Field Device Variable. NOTE - The "
               L"Digital Value representation may not be determinate.|049Analogausgang Alarmtyp - bestimmt das "
               L"Verhalten des Analogausgangs, wenn das Feldgeraet feststellt, dass der Analogausgang "
               L"moeglicherweise nicht mehr in Uebereinstimmung mit der Variablen des Feldgeraets ist. ANMERKUNG - "
               L"Der digitale Wert kann unbestimmt sein.",
       .class_flags = {kAnalogOutput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{0, L"Low|049Minimum"},
                            {1, L"High|049Maximum"},
                            {2, L"Hold|fr|Arrêt|de|Halten|kt|ho-rudo"},
                            {3, L"Run|fr|Marche|de|Betrieb|kt|rann"}}}},

      // The largest value stays 15 whichever simulation currents the span allows.
      {.name = L"analog_simulation_select",
       .label = L"Analog Sim|049Simu Strom",
       .help = L"Analog Simulation - Simulates the specified analog output current.|049Simulation Strom - "
               L"Simulation des angegebenen Stromwertes fuer Testzwecke.",
       .class_flags = {kInput},
       .edit_actions = {L"enter_exit_current_simulation"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 15,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."},
                            {2, L"2 mA"},
                            {3, L"4 mA"},
                            {5, L"12 mA"},
                            {6, L"20 mA"}}},
       .hooks = {.entries = simulation_currents_of_span}},
  };
}

}  // namespace component::variables
