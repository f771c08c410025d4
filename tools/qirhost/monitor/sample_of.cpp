#include "tools/qirhost/monitor/sample_of.h"

#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost::monitor {

UnitSymbols::UnitSymbols(qirhart::Session& session) {
  qirhart::SessionDefinitions definitions(session);
  ValueDisplay display(session, definitions);
  // Each unit variable's entries, shown as a value it governs shows them under that code: the same words
  // and the same trimming as a trend's samples.
  for (const auto& relation : definitions.unit_relations()) {
    if (relation.dependents.empty()) continue;
    const auto unit = definitions.variable(relation.unit, session.values());
    if (!unit) continue;
    for (const auto& entry : unit->entries) {
      if (symbols_.count(entry.first)) continue;
      hart::ValueStore values;
      values.set(relation.unit, entry.first);
      std::string symbol = display.unit(relation.dependents.front(), values);
      if (!symbol.empty()) symbols_.emplace(entry.first, std::move(symbol));
    }
  }
}

std::string UnitSymbols::of(int code) const {
  const auto found = symbols_.find(code);
  return found != symbols_.end() ? found->second : "unit code " + std::to_string(code);
}

history::Sample sample_of(const plant::DynamicValues& values, history::Time time, const UnitSymbols& units) {
  static const char* const kNames[] = {"PV", "SV", "TV", "QV"};
  history::Sample sample;
  sample.time = time;
  sample.readings.push_back({"loop_current", values.loop_current, "mA"});
  for (std::size_t i = 0; i < values.variables.size(); ++i) {
    const auto& variable = values.variables[i];
    if (variable) sample.readings.push_back({kNames[i], variable->value, units.of(variable->unit)});
  }
  return sample;
}

}  // namespace qirhost::monitor
