// What the device recalculates when a value changes, as the component's relations say: the items of each
// refresh relation the changed value triggers, and the values shown in a unit that changed (the device
// converts what it holds into the new unit). A host that writes re-reads them, or it would go on showing
// (and comparing) values the device no longer holds.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qirhart/session.h"

namespace qirhost {

class ValueRelations {
 public:
  explicit ValueRelations(qirhart::Session& host);

  // The values to read again after `changed` were written: in the relations' order, each once, without
  // the changed values themselves.
  std::vector<std::wstring> stale_after(const std::vector<std::wstring>& changed) const;

 private:
  // Triggers and the values they make stale, one entry per relation.
  std::vector<std::pair<std::vector<std::wstring>, std::vector<std::wstring>>> relations_;
};

}  // namespace qirhost
