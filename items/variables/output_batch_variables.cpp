// Batching: switched on by `assign_batch_variable`; every other batching variable applies only then.
#include "items/variables/device_variable_groups.h"
#include "items/variables/governing_values.h"

namespace component::variables {
namespace {

// Tests for anything but 0 instead of for 1, so a further non-zero batching choice would count as
// on without a change here. With the present entries, 0 (Off) gives false and 1 (Volume) gives
// true. The relay functions put the same test to the same variable before they offer entry 4, so
// the batching rows and the batch contacts come and go together.
bool batching_on(const Context& c) { return value_is_not(c, L"assign_batch_variable", 0); }

}  // namespace

// The switch row has no validity hook, while the seven rows after it carry batching_on: if the
// switch depended on its own value, it would stop applying once set to 0 and batching could not be
// turned on again. Its edit action give_update_notice is also found on the frequency/pulse switch
// and the two relay function rows, whose values likewise decide which other rows apply.
std::vector<VariableRow> batching_rows() {
  // The designated initializers must follow the order in which VariableRow declares its members,
  // or the code does not compile. In the enumerated rows max_value equals the highest entry code,
  // 1 for the switch and 2 for batch_status, so a new entry means raising it. batch_time takes 0
  // to 30000 s, that is up to 8 h 20 min; 0 must stay within the limits because it turns the time
  // supervision off.
  return {
      {.name = L"assign_batch_variable",
       .label = L"Batch Variable|049Dosiergroesse",
       .help = L"Batch Variable - Activates the batching functions.|049Dosiergroesse - Dosierfunktionen "
               L"aktivieren.",
       .class_flags = {kDevice},
       .edit_actions = {L"give_update_notice"},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 1,
                .entries = {{0, L"Off|fr|Arrêt|de|Aus|kt|.b.Off.e."}, {1, L"Volume|049Volumen"}}}},

      {.name = L"batch_qty",
       .label = L"Batch Preset|049Dosiermenge",
       .help = L"Batch Preset - Preset quantity of one batch.|049Dosiermenge - Vorwahl der Menge fuer die "
               L"Dosierfunktion.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = batching_on}},

      {.name = L"coarse_qty",
       .label = L"Batch Prewarn|049Vorabschaltmenge",
       .help = L"Batch Prewarn - Coarse quantity used for two-stage batching cycles.|049Vorabschaltmenge - "
               L"Grobdosiermenge bei 2-Punkt Dosierung.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L".5g", .edit_format = L".5g", .min = i2(0)},
       .hooks = {.validity = batching_on}},

      // A compensation may be negative (overfilling), hence the sign and no lower limit.
      {.name = L"comp_qty",
       .label = L"Compens.Quantity|049Korrekturmenge",
       .help = L"Compensation Quantity - used to compensate an over-/underfilling.|049Korrekturmenge - "
               L"Kompensation einer Ueber- oder Unterfuellung.",
       .class_flags = {kInput},
       .type = {.kind = TypeKind::Float, .display_format = L"+.5g", .edit_format = L"+.5g"},
       .hooks = {.validity = batching_on}},

      {.name = L"batch_status",
       .label = L"Batching|049Dosieren",
       .help = L"Batching - Starting or stopping of a batch cycle.|049Dosieren - Starten oder Stoppen eines "
               L"Dosiervorgangs.",
       .class_flags = {kDiscreteOutput, kDynamic},
       .type = {.kind = TypeKind::Enumerated,
                .size = 1,
                .max_value = 2,
                .entries = {{0, L"Cancel|049Abbrechen"}, {1, L"Start"}, {2, L"Stop|049Stopp"}}},
       .hooks = {.validity = batching_on}},

      {.name = L"batch_time",
       .label = L"Max. Batch Time|049Dosierzeit max.",
       .help = L"Max. Batch Time - max. allowed filling interval. This safety control function is disabled when "
               L"the batch time value is set to zero.|049Dosierzeit max. - Dosierzeitueberwachung: Diese "
               L"Sicherheitsfunktion ist ausgeschaltet, wenn die eingestellte Dosierzeit 0 ist.",
       .class_flags = {kInput},
       .unit = L"s",
       .type = {.kind = TypeKind::Integer, .size = 2, .display_format = L"5u", .min = i2(0), .max = i2(30000)},
       .hooks = {.validity = batching_on}},

      {.name = L"batch_cycles",
       .label = L"Batch Cycle|049Dosierzaehler",
       .help = L"Batch Cycle - number of batching cycles completed.|049Dosierzaehler - Anzahl ausgefuehrter "
               L"Abfuellungen.",
       .class_flags = {kInput, kDynamic},
       .handling = Handling::ReadOnly,
       .type = {.kind = TypeKind::Float, .display_format = L"7.0f"},
       .hooks = {.validity = batching_on}},

      // Written only by the batch-counter reset method.
      {.name = L"reset_batch_cycles",
       .label = L"",
       .class_flags = {kService},
       .handling = Handling::WriteOnly,
       .type = {.kind = TypeKind::Integer, .size = 2},
       .hooks = {.validity = batching_on}},
  };
}

}  // namespace component::variables
