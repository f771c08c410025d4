// The frequency and pulse output. One output serves both modes: the pulse settings apply while it
// gives pulses (switch not 0), the frequency settings while it gives a frequency (switch 0).
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Negates the very test that frequency_mode makes, so for one and the same switch value exactly
// one of the two is true. With the switch at 1, value_is gives false, this returns true, and
// pulse_scaling and max_pulse_width apply. A third switch code would count as pulse mode too.
bool pulse_mode(const Context& c) { return !value_is(c, L"freq_pulse_switch", 0); }
// Asks for exactly 0, the Freq entry of freq_pulse_switch. It governs frequency_full_scale_value
// and frequency_upper_range_limit, which belong together: one is the frequency put out at the flow
// given by the other. The switch is found by its name as text, so a renamed switch row must be
// renamed in both tests.
bool frequency_mode(const Context& c) { return value_is(c, L"freq_pulse_switch", 0); }

}  // namespace

// Four of the nine rows carry a mode hook, two for each mode. The other five apply in both: the
// switch itself, which must stay reachable to change the mode back, the read-only
// flow_digital_value, and the output stage, alarm and simulation settings. Two rows name an edit
// action: the switch gives the update notice, since its value decides which rows apply, and the
// simulation choice has enter_exit_frequency_simulation.
std::vector<VariableRow> frequency_output_rows() {
  // The lower limit of max_pulse_width is given through r8 because 0.05 is a fraction, while the
  // upper limit of 2 can use i2; the format 4.2f keeps the two decimals that 0.05 needs. The codes
  // of freq_output_config combine two choices, 2 for active plus 1 for negative: 3 is active and
  // negative, 1 passive and negative. The simulation codes are list positions and not frequencies,
  // so 4 stands for 1 kHz. The compiler joins a text split over several literals, and a tag such
  // as |049 must come out whole after rewrapping.
  return {
      {.name = L"pulse_scaling",
       .label = L"Puls scaling|fr|Mise à éch imp|de|Impulsskalierung|kt|parusu suke-rinngu",
       .help = L"Pulse Scaling Factor - Magnitude of volume per pulse.|049Impulsskalierung - Angabe des Volumens "
               L"pro Puls.",
       .class_flags = {kFrequencyOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g"},
       .hooks = {.validity = pulse_mode}},

      {.name = L"flow_digital_value",
       .label = L"FO1",
       .help = L"FO1 - actual value of output frequency.|049FO1 - Aktuelle Ausgangsfrequenz.",
       .class_flags = {kFrequencyOutput, kDynamic},
       .handling = Handling::ReadOnly,
       .unit = L"Hz|kt|.b.Hz.e.",
       .type = {.kind = TypeKind::Float, .display_format = L".5g"}},

      {.name = L"freq_pulse_switch",
       .label = L"Freq/Pulse|049Freq/Imp",
       .help = L"Frequency/Pulse - Controls the operation mode of the frequency and pulse output. Freq: Flow / "
               L"frequency. Pulse: Volume / pulse.|049Frequenz/Impuls - Steuert den Arbeitsmodus des "
               L"Frequenz-/Impulsausgangs. Frequenz: Durchfluss pro Frequenz. Impulse: Volumen pro Impuls.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Freq|049Frequenz"}, {1, L"Pulse|049Impulse"}}}},

      {.name = L"max_pulse_width",
       .label = L"Puls width|fr|Largeur impulsion|de|Impulsbreite|kt|parusu haba",
       .help = L"Pulse width - Maximum width of each pulse of the pulse output.|049Impulsbreite - Maximale "
               L"Impulsbreite eines jeden Impulses.",
       .class_flags = {kFrequencyOutput},
       .unit = L"s",
       .type =
           {.kind = TypeKind::Float, .display_format = L"4.2f", .edit_format = L"4.2f", .min = r8(0.05), .max = i2(2)},
       .hooks = {.validity = pulse_mode}},

      {.name = L"frequency_full_scale_value",
       .label = L"Max Freq|049Endfrequenz",
       .help = L"Maximum Frequency - Full scale frequency for the upper range limit flow.|049Endfrequenz - Frequenz "
               L"fuer den Endwert des Frequenzausgangs.",
       .class_flags = {kFrequencyOutput},
       .unit = L"Hz|kt|.b.Hz.e.",
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"5u",
                .edit_format = L"5u",
                .min = i2(2),
                .max = i2(10000)},
       .hooks = {.validity = frequency_mode}},

      {.name = L"frequency_upper_range_limit",
       .label = L"URV|049Endwert",
       .help = L"Upper Range Value - Flow value at maximum frequency.|049Endwert - Durchfluss bei Endfrequenz.",
       .class_flags = {kFrequencyOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = frequency_mode}},

      {.name = L"freq_output_config",
       .label = L"Output|049Ausgang",
       .help = L"Output - The frequency/pulse output can generate positive or negative pulses in active (push-pull) "
               L"or passive (open-collector) mode.|049Ausgang - Die Ausgangsstufe kann positive oder negative "
               L"Pulse ausgeben oder wie ein Relais auf Arbeits-/Ruhekontakt eingestellt werden.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{0, L"passiv/pos|049Passiv/Positiv"},
                            {1, L"passiv/neg|049Passiv/Negativ"},
                            {2, L"activ/pos|049Aktiv/Positiv"},
                            {3, L"activ/neg|049Aktiv/Negativ"}}}},

      {.name = L"freq_alarm_select",
       .label = L"FO Alarm Type|049Fehlerverh",
       .help = L"Frequency output alarm type - Status of frequency/pulse output in error condition.|049"
               L"Fehlerverhalten - Verhalten des Freqenzausgangs bei Fehler.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 2,
                .entries = {{0, L"Low|049Minimum"},
                            {1, L"Hold|fr|Arrêt|de|Halten|kt|ho-rudo"},
                            {2, L"Run|fr|Marche|de|Betrieb|kt|rann"}}}},

      {.name = L"freq_simulation_select",
       .label = L"Freq Sim|049Simu Freq",
       .help = L"Frequency Simulation - Simulation of the specified frequency for test.|049Simulation Frequenz - "
               L"Simulation verschiedener Frequenzen fuer Testzwecke.",
       .class_flags = {kInput},
       .edit_actions = {L"enter_exit_frequency_simulation"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 5,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."},
                            {1, L"0 Hz"},
                            {2, L"2 Hz"},
                            {3, L"10 Hz"},
                            {4, L"1 kHz"},
                            {5, L"10 kHz"}}}},
  };
}

}  // namespace component::variables
