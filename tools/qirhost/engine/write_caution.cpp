#include "tools/qirhost/engine/write_caution.h"

#include <algorithm>
#include <set>

#include "qirhart/item_views.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/menu_walk.h"

namespace qirhost {
namespace {

// The analog output's range: its end points, the second range and its switch, and the cut-off below which
// the output shows no flow.
const std::set<std::wstring> kRanges = {L"flow_lower_range_value", L"flow_upper_range_value", L"flow_range1_value",
                                        L"flow_range2_value",      L"flow_range_switch",      L"low_flow_cutoff"};
// How the measured flow becomes the output current: the transfer function, the current span and the
// direction measured; what the output gives instead of the flow: a simulated current (Analog Sim fixes
// the loop at 2 to 22 mA until it is set Off) and the current of an alarm.
const std::set<std::wstring> kOutputFunctions = {L"transfer_function", L"current_range", L"flow_mode",
                                                 L"analog_simulation_select", L"flow_alarm_type"};
// What the relay outputs switch on: another function changes what the plant's relay contacts mean, though
// the loop current stays.
const std::set<std::wstring> kRelayFunctions = {L"relais1_fct_select", L"relais2_fct_select"};

}  // namespace

std::vector<WriteCaution> write_cautions(hart::Definitions& definitions, const std::vector<std::wstring>& names) {
  std::set<std::wstring> units;
  for (const auto& relation : definitions.unit_relations()) units.insert(relation.unit);
  std::vector<WriteCaution> cautions;
  for (const auto& name : names) {
    if (kRanges.count(name)) {
      cautions.push_back({name, CautionKind::kRange, true});
    } else if (kOutputFunctions.count(name)) {
      cautions.push_back({name, CautionKind::kOutputFunction, true});
    } else if (kRelayFunctions.count(name)) {
      cautions.push_back({name, CautionKind::kOutputFunction, false});
    } else if (units.count(name)) {
      // The device converts the range into the new unit: the current stays, its meaning is told anew.
      cautions.push_back({name, CautionKind::kUnit, false});
    }
  }
  return cautions;
}

std::string loop_warning(qirhart::Session& host, const std::vector<WriteCaution>& cautions,
                         const std::string& language) {
  std::string labels;
  for (const auto& caution : cautions) {
    if (!caution.moves_loop) continue;
    auto state = qirhart::computed_state<qirhart::VariableState>(host, caution.name, host::kVariableRef);
    labels += (labels.empty() ? "" : ", ") + label_or_name(state ? state->label : std::nullopt, caution.name, language);
  }
  return labels.empty() ? "" : say(Phrase::kLoopMayChange, language, {labels});
}

}  // namespace qirhost
