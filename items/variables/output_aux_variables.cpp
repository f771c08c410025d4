// The auxiliary input and two switches of the measuring amplifier.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Between the fixed "Reset Totalizer" (0, from the row) and "PZR" (3): batching control only while
// batching is on, range switching only in dual range mode. Each is read afresh before its entry.
void auxiliary_input_functions(const Context& c, const AddEntry& add) {
  if (value_is_not(c, L"assign_batch_variable", 0)) add({1, L"Batching|049Dosieren"});
  if (value_is_not(c, L"flow_range_switch", 0)) add({2, L"Range|049MBU"});
  add({3, L"PZR|049Messw unterdr"});
}

// The start pulse width matters where the input resets the totalizer (0) or controls batching (1).
bool input_triggers_by_pulse(const Context& c) {
  return any_of({value_is(c, L"aux_fct_select", 0), value_is(c, L"aux_fct_select", 1)});
}

// The self check is switched off during batching.
bool batching_off(const Context& c) { return !value_is_not(c, L"assign_batch_variable", 0); }

}  // namespace

std::vector<VariableRow> auxiliary_input_rows() {
  return {
      // The largest value stays 6 whichever functions are offered.
      {.name = L"aux_fct_select",
       .label = L"Aux.Input|049Hilfseingang",
       .help = L"Aux.Input - Function assigned to the auxiliary input.|049 Hilfseingang - Zuordnung der Funktion "
               L"fuer den Hilfseingang.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 6,
                .entries = {{0, L"Reset Totalizer|049Reset Summe"}}},
       .hooks = {.entries = auxiliary_input_functions}},

      {.name = L"aux_pulse_width",
       .label = L"Start Pulse Width|049Startpulsbreite",
       .help = L"Start Pulse Width - Min. time of the pulse applied to the auxiliary input to activate the selected "
               L"function.|049Startpulsbreite - Mindestpulsdauer zum Ausloesen der dem Hilfseingang zugeordneten "
               L"Funktion.",
       .class_flags = {kInput},
       .unit = L"ms",
       .type = {.kind = TypeKind::Integer,
                .size = 2,
                .display_format = L"3u",
                .edit_format = L"3u",
                .min = i2(20),
                .max = i2(100)},
       .hooks = {.validity = input_triggers_by_pulse}},

      {.name = L"positive_zero_return",
       .label = L"PZR|049Messw unterdr",
       .help = L"Positive Zero Return - all flow values are suppressed.|049Messwertunterdrueckung - "
               L"Messwertunterdrueckung aktivieren/deaktivieren.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."}, {1, L"On|fr|Marche|de|Ein|kt|.b.On.e."}}}},

      {.name = L"self_check_switch",
       .label = L"Self check|049Selbstueberw",
       .help = L"Self checking - Controls self check function of the measuring amplifier.|049Selbstueberw - "
               L"Ein-/Ausschalten der Selbstueberwachung des Messverstaerkers.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."}, {1, L"On|fr|Marche|de|Ein|kt|.b.On.e."}}},
       .hooks = {.validity = batching_off}},
  };
}

}  // namespace component::variables
