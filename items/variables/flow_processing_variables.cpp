// Flow processing: noise suppression, empty pipe detection, measuring mode and direction, amplifier.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Empty pipe detection needs the electrode in the flow tube.
bool electrode_present(const Context& c) { return value_is(c, L"sensor_empty_pipe_electrode", 1); }

// The delay applies while detection is switched on (not while off or adjusting).
bool detection_on(const Context& c) {
  // Both variables are read from the host even when the electrode is missing, because the braced
  // list evaluates its elements before all_of joins them. An electrode value of 1 with
  // empty_pipe_control at 1 gives true. A control value of 2 or 3 (the two adjustments) gives
  // false, and so does a control left at 1 while the electrode is set to No, which is why the
  // electrode is tested again here.
  return all_of({value_is(c, L"sensor_empty_pipe_electrode", 1), value_is(c, L"empty_pipe_control", 1)});
}

// Amplifier modes came with amplifier software revision 30100.
bool amplifier_modes_available(const Context& c) { return value_at_least(c, L"amp_sw_rev", 30100); }

// The gain delay belongs to the normal (auto-gain) mode.
bool auto_gain(const Context& c) {
  // The revision test has to stand beside the mode test: an empty amplifier_mode compares as 0, so
  // without it the delay would appear on an amplifier that has no modes. Revision 30100 with mode
  // 0 gives true, 30100 with mode 2 gives false, and 30099 gives false whatever the mode reads.
  return all_of({value_at_least(c, L"amp_sw_rev", 30100), value_is(c, L"amplifier_mode", 0)});
}

}  // namespace

// Returns a new vector on each call; flow_rows calls it once, while it fills its static table. The
// hooks are only stored here and receive their Context later, so building the rows reads nothing
// from the host. The hooks find their governing variables by name: empty_pipe_control and
// amplifier_mode are rows of this group, sensor_empty_pipe_electrode comes from sensor_data_rows
// and amp_sw_rev from system_access_rows. Renaming one of them means changing the string in the
// hooks too, since the compiler can't notice a mismatch.
std::vector<VariableRow> flow_processing_rows() {
  // In each enumerated row max_value equals the highest entry value, so a new entry at the end
  // must raise both. The stored number is a code and not the quantity shown: empty_pipe_delay
  // holds 2 for 5 s and 5 for 60 s. amplifier_delay, by contrast, is a plain count of measuring
  // samples from 10 to 1000, hence the four-digit formats and no unit. Designated initializers
  // must follow the order in which the struct declares its fields.
  return {
      {.name = L"flow_noise_suppression",
       .label = L"Noise sup|049Stoeraustastung",
       .help = L"Noise sup - Noise suppression is a software filter to reduce the sensitivity against transient "
               L"flows and interference peaks.|049Stoeraustastung - Software-Filter zur Unterdrueckung von "
               L"Stoerspitzen im Messignal.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."},
                            {1, L"Low|049Schwach"},
                            {2, L"Medium|049Mittel"},
                            {3, L"High|049Stark"}}}},

      {.name = L"empty_pipe_control",
       .label = L"EPD|049MSUE",
       .help = L"EPD - Empty pipe detection control and calibration.|049MSUE - Ein-/Ausschalten und "
               L"Abgleichkontrolle der Messstoffueberwachung.",
       .class_flags = {kInput, kDynamic},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 3,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."},
                            {1, L"On|fr|Marche|de|Ein|kt|.b.On.e."},
                            {2, L"Adj empty pipe|049Leer-Abgleich"},
                            {3, L"Adj full pipe|049Voll-Abgleich"}}},
       .hooks = {.validity = electrode_present}},

      // The one-digit delays begin with a blank so that the list aligns.
      {.name = L"empty_pipe_delay",
       .label = L"EPD Delay|049Ansprechzeit MSUE",
       .help = L"EPD Delay - Delay off empty pipe detection.|049Ansprechzeit MSUE - Verzoegerungszeit bis zum "
               L"Ansprechen der Messstoffueberwachung.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 5,
                .entries = {{0, L" 1 s"}, {1, L" 2 s"}, {2, L" 5 s"}, {3, L"10 s"}, {4, L"30 s"}, {5, L"60 s"}}},
       .hooks = {.validity = detection_on}},

      {.name = L"flow_mode",
       .label = L"Meas Mode|049Mess-Modus",
       .help = L"Meas Mode - Bidirectional or unidirectional flow measurement.|049Mess-Modus - Bidirektionale oder "
               L"unidirektionale Durchflussmessung. Bei unidirektionaler Messung werden nur Durchfluesse in eine "
               L"Richtung erfasst.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"unidirect|049unidirekt"}, {1, L"bidirect|049bidirekt"}}}},

      {.name = L"flow_direction",
       .label = L"Flow dir|049Durchfl Richt",
       .help = L"Flow dir - Flow direction is forward or reverse.|049Durchflussrichtung - Gibt die Richtung an, in "
               L"der der Durchfluss positiv gezaehlt wird.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"forward|049vorwaerts"}, {1, L"reverse|049rueckwaerts"}}}},

      {.name = L"amplifier_mode",
       .label = L"Ampl. Mode|049Verst. Modus",
       .help = L"Ampl. Mode - Amplifier in normal mode (auto-gain) or in fixed gain mode 1 to 4.|049Verst. Modus - "
               L"Verstaerker in normalem Modus (auto-gain) oder mit fester Verstaerkung Stufe 1-4.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 4,
                .entries = {{0, L"Normal"}, {1, L"Mode 1"}, {2, L"Mode 2"}, {3, L"Mode 3"}, {4, L"Mode 4"}}},
       .hooks = {.validity = amplifier_modes_available}},

      {.name = L"amplifier_delay",
       .label = L"Ampl. Delay|049Verzoegerung",
       .help = L"Ampl. Delay - Amplifier in normal mode (auto-gain) waits a certain number of measuring samples "
               L"before increasing its gain.|049Verzoegerung - Verstaerker in normalem Modus (auto-gain) wartet "
               L"eine Anzahl Messwerte ab, bevor die Verstaerkung erhoeht wird.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"4u",
                .edit_format = L"4u",
                .min = i2(10),
                .max = i2(1000)},
       .hooks = {.validity = auto_gain}},
  };
}

}  // namespace component::variables
