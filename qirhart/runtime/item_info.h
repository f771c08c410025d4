// What the method runtime needs to know of the component's items, as the component describes them.
// Texts are whole multi-language texts; the runtime chooses the language.
#pragma once

#include <optional>

#include "hart/definitions.h"
#include "host/values.h"

namespace qirhart::runtime {

class ItemInfo {
 public:
  virtual ~ItemInfo() = default;
  // The description of response code `code` of the command numbered `command`.
  virtual std::optional<host::WText> response_text(std::int32_t command, std::int32_t code) = 0;
  // The description of bit `bit` (its mask value) of the variable's bit enumeration.
  virtual std::optional<host::WText> bit_text(const host::WText& variable, std::int32_t bit) = 0;
  // The variable's display format as its type holds it.
  virtual std::optional<host::WText> display_format(const host::WText& variable) = 0;
  // The variable's type kind code (0 float, 2 integer, 3 unsigned, 4 enumerated, 5 bit-enumerated, 6 index,
  // 8 packed ASCII, 11 date).
  virtual std::optional<std::int16_t> type_kind(const host::WText& variable) = 0;
  // The variable as the component describes it for the host's current values, to check a value entered
  // for it; nothing when it is unknown (the entry is then not checked).
  virtual std::optional<hart::VariableDef> variable(const host::WText& /*variable*/) { return std::nullopt; }
};

}  // namespace qirhart::runtime
