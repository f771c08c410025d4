// The two relays: what each signals, and the switch points of the flow direction and limit functions.
// A function is offered only while the device uses what it signals: empty pipe detection, the dual
// range, batching. Each of these is read afresh just before its entries are added.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Entry 0 "Failure" comes from the row; relay 1 may also signal failure and empty pipe together.
void relay1_functions(const Context& c, const AddEntry& add) {
  if (value_is_not(c, L"empty_pipe_control", 0)) {
    add({1, L"EPD|049MSUE"});
    add({2, L"Failure+EPD|049Fehler+MSUE"});
  }
  if (value_is_not(c, L"flow_range_switch", 0)) add({3, L"Range|049MBU"});
  if (value_is_not(c, L"assign_batch_variable", 0)) add({4, L"Batch precontact|049Dosiervorkontakt"});
  add({5, L"Flow-Dir|049Durchfl Richt."});
  add({6, L"Limit 1|049Grenzwert 1"});
}

// Relay 2 signals neither failure nor failure with empty pipe; in batching it gives the main contact.
void relay2_functions(const Context& c, const AddEntry& add) {
  if (value_is_not(c, L"empty_pipe_control", 0)) add({1, L"EPD|049MSUE"});
  if (value_is_not(c, L"flow_range_switch", 0)) add({3, L"Range|049MBU"});
  if (value_is_not(c, L"assign_batch_variable", 0)) add({4, L"Batch contact|049Dosierkontakt"});
  add({5, L"Flow-Dir|049Durchfl Richt."});
  add({6, L"Limit 2|049Grenzwert 2"});
}

// The switch-on point serves the flow direction (5) and the limit (6), the switch-off point the limit.
bool relay1_switches_on_a_point(const Context& c) {
  return any_of({value_is(c, L"relais1_fct_select", 5), value_is(c, L"relais1_fct_select", 6)});
}
bool relay1_is_limit(const Context& c) { return value_is(c, L"relais1_fct_select", 6); }
bool relay2_switches_on_a_point(const Context& c) {
  return any_of({value_is(c, L"relais2_fct_select", 5), value_is(c, L"relais2_fct_select", 6)});
}
bool relay2_is_limit(const Context& c) { return value_is(c, L"relais2_fct_select", 6); }

}  // namespace

std::vector<VariableRow> relay_rows() {
  return {
      // The largest value stays 15 (relay 1) and 14 (relay 2) whichever functions are offered.
      {.name = L"relais1_fct_select",
       .label = L"Rel1 fct|049Funkt Rel1",
       .help = L"Relay 1 Function - Which signal affects relay 1.|049 Funktion Relais 1 - Auswahl der Funktion des "
               L"Relais 1.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 15, .entries = {{0, L"Failure|049Fehler"}}},
       .hooks = {.entries = relay1_functions}},

      {.name = L"relais1_switch_on_point",
       .label = L"Switch on R1|049Einsch Rel1",
       .help = L"Switch on R1 - Switch on point for relay 1.|049Einschaltpunkt Relais1 - Einschaltpunkt fuer "
               L"Relais 1.",
       .class_flags = {kDiscreteOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = relay1_switches_on_a_point}},

      {.name = L"relais1_switch_off_point",
       .label = L"Switch off R1|049Aussch Rel1",
       .help = L"Switch off R1 - Switch off point for relay 1.|049Ausschaltpunkt Relais1 - Ausschaltpunkt fuer "
               L"Relais 1.",
       .class_flags = {kDiscreteOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = relay1_is_limit}},

      {.name = L"relais2_fct_select",
       .label = L"Rel2 fct|049Funkt Rel2",
       .help = L"Relay 2 Function - Which signal affects relay 2.|049 Funktion Relais 2 - Auswahl der Funktion des "
               L"Relais 2.",
       .class_flags = {kInput},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated, .size = 1, .max_value = 14},
       .hooks = {.entries = relay2_functions}},

      {.name = L"relais2_switch_on_point",
       .label = L"Switch on R2|049Einsch Rel2",
       .help = L"Switch on R2 - Switch on point for relay 2.|049Einschaltpunkt Relais2 - Einschaltpunkt fuer "
               L"Relais 2.",
       .class_flags = {kDiscreteOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = relay2_switches_on_a_point}},

      {.name = L"relais2_switch_off_point",
       .label = L"Switch off R2|049Aussch Rel2",
       .help = L"Switch off R2 - Switch off point for relay 2.|049Ausschaltpunkt Relais2 - Ausschaltpunkt fuer "
               L"Relais 2.",
       .class_flags = {kDiscreteOutput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = relay2_is_limit}},
  };
}

}  // namespace component::variables
