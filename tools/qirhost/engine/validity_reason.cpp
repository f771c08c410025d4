#include "tools/qirhost/engine/validity_reason.h"

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/laid_over_values.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"

namespace qirhost {
namespace {

bool valid_now(qirhart::Session& host, const host::WText& name) {
  auto state = qirhart::computed_state<qirhart::VariableState>(host, name, host::kVariableRef);
  return !state || state->valid;
}

}  // namespace

std::vector<host::WText> looked_up_values(qirhart::Session& host, const host::WText& name) {
  const hart::ValueStore held = host.values();
  auto& asked = host.context()->asked_missing;
  asked.clear();
  host.values() = hart::ValueStore{};
  try {
    host.compute(name);
  } catch (const std::exception&) {
    // what it asked before the failure is still what it depends on
  }
  host.values() = held;
  std::vector<host::WText> names;
  for (const auto& asked_name : asked)
    if (asked_name != name) names.push_back(asked_name);
  asked.clear();
  return names;
}

std::string why_not_valid(qirhart::Session& host, const host::WText& name, const std::string& language) {
  if (valid_now(host, name)) return "";
  const std::vector<host::WText> dependencies = looked_up_values(host, name);
  std::string labels;
  for (const auto& dependency : dependencies) {
    auto state = qirhart::computed_state<qirhart::VariableState>(host, dependency, host::kVariableRef);
    if (!state) continue;
    const std::string label = label_or_name(state->label, dependency, language);
    labels += (labels.empty() ? "" : ", ") + label;
    if (!state->type || state->type->entries.empty()) continue;
    std::string making_valid;
    {
      LaidOverValues trial(host.values());
      for (const auto& entry : state->type->entries) {
        if (!entry.value) continue;
        host.values().set(dependency, *entry.value);
        if (!valid_now(host, name)) continue;
        const std::string text = text_in(entry.description, language);
        making_valid += (making_valid.empty() ? "" : say(Phrase::kOr, language)) +
                        (text.empty() ? std::to_string(*entry.value) : text);
      }
    }
    if (!making_valid.empty()) return say(Phrase::kValidWhen, language, {label, making_valid});
  }
  return labels.empty() ? "" : say(Phrase::kNotValidUnder, language, {labels});
}

}  // namespace qirhost
