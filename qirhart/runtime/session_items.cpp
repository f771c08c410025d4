/*
 * Answers the runtime's questions about commands and variables from the session's item objects.
 * Each lookup finds the item, has it computed if needed, and reads the text or type from the
 * object. A missing item or attribute gives nothing, which lets the caller use its own fallback.
 * Recording is paused while the host computes for itself.
 */
#include "qirhart/runtime/session_items.h"

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/variable_objects.h"

namespace qirhart::runtime {

void SessionItems::ensure_computed(const Session::Item& item) {
  if (item.computed) return;
  // The pause lasts until the function returns or the exception is handled, so these computations
  // do not mix with the recorded calls of the component.
  Recorder::Pause host_work(session_.recorder());
  try {
    session_.compute(item.name);
  } catch (const std::exception&) {
    // An item the component cannot compute tells the runtime nothing; it falls back to its own texts.
  }
}

const VariableType* SessionItems::variable_type(const host::WText& variable) {
  const Session::Item* item = session_.item(variable, host::kVariableRef);
  // Both lookups name the variable kind, so an item of another kind with the same name is not
  // taken for it.
  if (!item) return nullptr;
  ensure_computed(*item);
  auto object = session_.object<Variable>(variable, host::kVariableRef);
  return object ? concrete<VariableType>(object->type()) : nullptr;
}

std::optional<host::WText> SessionItems::response_text(std::int32_t command, std::int32_t code) {
  for (const Session::Item& item : session_.items()) {
    if (item.kind != host::kCommandRef) continue;
    // The number is read from the command object, so commands have to be computed one after
    // another until one matches; a first request can therefore compute several.
    ensure_computed(item);
    auto object = session_.object<Command>(item.name, host::kCommandRef);
    if (!object || object->number() != command) continue;
    const auto* codes = concrete<ResponseCodeList>(object->response_codes());
    if (!codes) return std::nullopt;
    for (const auto& entry : codes->codes()) {
      const auto* rc = concrete<ResponseCode>(entry);
      // An entry without a description is passed over, and a later entry with the same code can
      // still answer.
      if (rc && rc->value() == code && rc->description()) return *rc->description();
    }
    // The first command with this number decides. If it does not describe the code, no other
    // command is searched.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<host::WText> SessionItems::bit_text(const host::WText& variable, std::int32_t bit) {
  const VariableType* type = variable_type(variable);
  if (!type) return std::nullopt;
  for (const auto& [value, entry] : type->bits()) {
    const auto* bit_entry = concrete<BitEnumValue>(entry);
    // The bit must equal the entry's value as a whole; the two are not combined as masks.
    if (value == bit && bit_entry && bit_entry->description()) return *bit_entry->description();
  }
  return std::nullopt;
}

std::optional<host::WText> SessionItems::display_format(const host::WText& variable) {
  const VariableType* type = variable_type(variable);
  return type ? type->display_format() : std::nullopt;
}

std::optional<std::int16_t> SessionItems::type_kind(const host::WText& variable) {
  const VariableType* type = variable_type(variable);
  return type ? type->kind() : std::nullopt;
}

std::optional<hart::VariableDef> SessionItems::variable(const host::WText& variable) {
  // The pause covers the whole definition, since building it may compute the variable.
  Recorder::Pause host_work(session_.recorder());
  try {
    return variable_definition(session_, variable);
  } catch (const std::exception&) {
    return std::nullopt;  // a variable the component cannot compute is not checked
  }
}

}  // namespace qirhart::runtime
