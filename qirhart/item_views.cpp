/*
 * Flattens a freshly computed array into a lookup from element index to item name.
 */
#include "qirhart/item_views.h"

namespace qirhart {

std::map<std::int32_t, host::WText> array_elements(Session& session, const host::WText& array) {
  std::map<std::int32_t, host::WText> out;
  auto state = computed_state<ArrayState>(session, array, host::kArrayRef);
  if (!state) return out;
  for (const auto& element : state->elements) {
    // When an index occurs twice, the later element's name wins.
    if (element.index && element.ref && element.ref->name && !element.ref->name->empty())
      out[*element.index] = *element.ref->name;
  }
  return out;
}

}  // namespace qirhart
