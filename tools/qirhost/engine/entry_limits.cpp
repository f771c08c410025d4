#include "tools/qirhost/engine/entry_limits.h"

#include <algorithm>

#include "host/values.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/method_run.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

constexpr int kFixedCurrentCommand = 40;
constexpr double kLowestCurrent = 3.8;  // mA: below it the device answers "value too low"
constexpr double kHighestCurrent = 20.5;
constexpr double kHighestCurrentWideSpan = 25.0;
constexpr int kWideSpan = 1;  // current_range "4-20 mA (25 mA)"

bool fixes_the_loop_current(hart::Definitions& definitions, const std::wstring& name, const hart::ValueStore& values) {
  const auto command = definitions.command(kFixedCurrentCommand, values);
  return command && std::any_of(command->request.begin(), command->request.end(),
                                [&](const hart::DataItemDef& item) { return !item.constant && item.variable == name; });
}

}  // namespace

EntryLimits entry_limits(hart::Definitions& definitions, const hart::VariableDef& def, const hart::ValueStore& values,
                         const ValueOf& value_of, EntryMeaning meaning) {
  if (meaning == EntryMeaning::kReading || def.min || def.max || !fixes_the_loop_current(definitions, def.name, values))
    return {def.min, def.max};
  const host::Variant span = value_of(L"current_range");
  const bool wide = host::is_number(span) && host::to_double(span) == kWideSpan;
  return {kLowestCurrent, wide ? kHighestCurrentWideSpan : kHighestCurrent};
}

EntryMeaning entry_meaning_in(const host::WText& method) {
  return method == L"dac_trim" ? EntryMeaning::kReading : EntryMeaning::kLevel;
}

EntryFactsSource entry_facts_of(qirhart::Session& session, hart::Definitions& shown_in, ValueDisplay& display,
                                MethodRun& run) {
  return [&session, &shown_in, &display, &run](const host::WText& variable) -> std::optional<EntryFacts> {
    auto def = shown_in.variable(variable, session.values());
    if (!def) return std::nullopt;
    EntryFacts facts;
    facts.label = qirhart::utf8(def->label);
    while (!facts.label.empty() && facts.label.back() == ' ') facts.label.pop_back();
    facts.unit = display.unit(variable, session.values());
    const EntryLimits limits = entry_limits(
        shown_in, *def, session.values(),
        [&](const std::wstring& name) {
          if (!session.values().contains(name)) run.read({name});
          return session.values().get(name);
        },
        entry_meaning_in(run.method()));
    facts.min = limits.min;
    facts.max = limits.max;
    switch (def->type.kind) {
      case host::TypeKind::Float: facts.kind = EntryFacts::Kind::kNumber; break;
      case host::TypeKind::PackedAscii:
      case host::TypeKind::Date: facts.kind = EntryFacts::Kind::kText; break;
      case host::TypeKind::Enumerated:
        facts.kind = EntryFacts::Kind::kChoice;
        for (const auto& [value, text] : def->entries) facts.choices.emplace_back(value, qirhart::utf8(text));
        break;
      default: facts.kind = EntryFacts::Kind::kWholeNumber; break;
    }
    return facts;
  };
}

}  // namespace qirhost
