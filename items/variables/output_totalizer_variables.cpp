// The totalizer, its overflow counter and the reset trigger.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// "Tot >" tells that the totalizer has overflowed at least once. The row's empty label is written first.
const wchar_t* totalizer_label(const Context& c) { return value_is(c, L"totalizer_overflow", 0) ? L"Tot" : L"Tot >"; }

}  // namespace

std::vector<VariableRow> totalizer_rows() {
  return {
      {.name = L"flow_totalisator",
       .label = L"",
       .help = L"Tot - Totalized Flow (Totalizer), '>' means overflow of totalizer has occurred.|049Tot - "
               L"Summenzaehler, Totalisator: '>' bezeichnet einen oder mehrere Ueberlaeufe des Summenzaehlers.",
       .class_flags = {kInput, kDynamic},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Float, .display_format = L".7g"},
       .hooks = {.label = totalizer_label}},

      {.name = L"totalizer_overflow",
       .label = L"Tot ovfl|049Summe Ueberl",
       .help = L"Totalizer overflow - Number of overflows of the totalizer.|049Summe Ueberlauf - Anzahl der "
               L"Ueberlaeufe des Summenzaehlers/Totalisators.",
       .class_flags = {kInput, kDynamic},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Integer, .size = 2, .display_format = L"5d"}},

      // Written only by the totalizer reset method.
      {.name = L"flow_totalizer_reset",
       .label = L"",
       .class_flags = {kService},
       .handling = Handling::WriteOnly,
       .type = {.kind = TypeKind::Integer, .size = 2}},
  };
}

}  // namespace component::variables
