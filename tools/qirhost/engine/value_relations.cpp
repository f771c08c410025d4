/*
 * Works out which values go stale when others change. The constructor flattens the session's
 * refresh and unit relations into pairs of trigger names and dependent names. Later lookups scan
 * only those pairs, so they reflect the relations as computed at construction.
 */
#include "tools/qirhost/engine/value_relations.h"

#include <algorithm>

#include "qirhart/item_views.h"

namespace qirhost {
namespace {

std::vector<std::wstring> named(const qirhart::ReferenceNames& references) {
  std::vector<std::wstring> names;
  for (const auto& name : references)
    if (name && !name->empty()) names.push_back(*name);
  return names;
}

bool among(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ValueRelations::ValueRelations(qirhart::Session& host) {
  for (const auto& item : host.items()) {
    if (item.kind == host::kRefreshRelationRef) {
      auto relation = qirhart::computed_state<qirhart::RefreshRelationState>(host, item.name, item.kind);
      if (relation) relations_.emplace_back(named(relation->triggers), named(relation->refresh));
    } else if (item.kind == host::kUnitRelationRef) {
      auto relation = qirhart::computed_state<qirhart::UnitRelationState>(host, item.name, item.kind);
      // The unit is the sole trigger: changing it makes its dependents stale, but changing a
      // dependent leaves the unit alone.
      if (relation && relation->unit && !relation->unit->empty())
        relations_.emplace_back(std::vector<std::wstring>{*relation->unit}, named(relation->dependents));
    }
  }
}

std::vector<std::wstring> ValueRelations::stale_after(const std::vector<std::wstring>& changed) const {
  std::vector<std::wstring> stale;
  for (const auto& [triggers, items] : relations_) {
    const std::vector<std::wstring>& any_of = triggers;  // clang before 16 lets no lambda capture a binding
    // Only `changed` is matched, not names already found stale: with A refreshing B and B
    // refreshing C, changing A yields just B.
    if (std::none_of(changed.begin(), changed.end(), [&](const auto& name) { return among(any_of, name); })) continue;
    for (const auto& name : items)
      if (!among(changed, name) && !among(stale, name)) stale.push_back(name);
  }
  return stale;
}

}  // namespace qirhost
