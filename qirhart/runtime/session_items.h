// The method runtime's knowledge of the items, taken from the session's item objects as the component
// filled them. An item not computed yet is computed first (without recording: it is the host's own work).
#pragma once

#include "qirhart/objects/variable_objects.h"
#include "qirhart/runtime/item_info.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"

namespace qirhart::runtime {

class SessionItems final : public ItemInfo {
 public:
  explicit SessionItems(Session& session) : session_(session) {}

  std::optional<host::WText> response_text(std::int32_t command, std::int32_t code) override;
  std::optional<host::WText> bit_text(const host::WText& variable, std::int32_t bit) override;
  std::optional<host::WText> display_format(const host::WText& variable) override;
  std::optional<std::int16_t> type_kind(const host::WText& variable) override;
  std::optional<hart::VariableDef> variable(const host::WText& variable) override;

 private:
  void ensure_computed(const Session::Item& item);
  const VariableType* variable_type(const host::WText& variable);

  Session& session_;
};

}  // namespace qirhart::runtime
