/*
 * Judges a data set by lending its values to the component. While DataSetValuesHeld lives, the
 * store the definitions compute from holds the data set's values; judge_values asks for each
 * variable's definition in that state and checks the valid ones. The first refusal can then be
 * raised as an error.
 */
#include "tools/qirhost/engine/dataset/component_value_check.h"

#include "hart/value_check.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"

namespace qirhost {

DataSetValuesHeld::DataSetValuesHeld(hart::Definitions& definitions, const DataSet& data_set) {
  auto* session = dynamic_cast<qirhart::SessionDefinitions*>(&definitions);
  store_ = session ? &session->session().values() : &own_;
  // Copied before anything is set, because the destructor puts this copy back, also when judging
  // throws.
  held_ = *store_;
  for (const auto& value : data_set.values) store_->set(value.name, value.value);
}

DataSetValuesHeld::~DataSetValuesHeld() { *store_ = held_; }

std::vector<ValueVerdict> judge_values(const DataSet& data_set, hart::Definitions& definitions) {
  DataSetValuesHeld held(definitions, data_set);
  std::vector<ValueVerdict> verdicts;
  for (const auto& value : data_set.values) {
    ValueVerdict verdict{value.name, true, std::nullopt};
    if (!value.context) {
      if (auto def = definitions.variable(value.name, held.values())) {
        verdict.valid = def->valid;
        // A value not valid under the others gets no refusal, so it does not make the data set
        // fail.
        if (def->valid) verdict.refusal = hart::value_refusal(*def, value.value, value.unit.value_or(""));
      }
    }
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

void check_values_against_component(const DataSet& data_set, hart::Definitions& definitions) {
  for (const auto& verdict : judge_values(data_set, definitions))
    if (verdict.refusal) throw DataSetError("values." + qirhart::utf8(verdict.name) + ": " + *verdict.refusal);
}

}  // namespace qirhost
