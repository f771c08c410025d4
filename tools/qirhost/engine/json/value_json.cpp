/*
 * Turns a host value into JSON by the type it holds: integers and doubles become numbers, wide
 * strings become UTF-8 text, and an empty value becomes null.
 */
#include "tools/qirhost/engine/json/value_json.h"

#include "qirhart/text.h"

namespace qirhost {

Json json_value(const host::Variant& value) {
  switch (host::type_of(value)) {
    case host::VariantType::Empty: return nullptr;
    case host::VariantType::UI1: return std::get<std::uint8_t>(value);
    case host::VariantType::I2: return std::get<std::int16_t>(value);
    case host::VariantType::I4: return std::get<std::int32_t>(value);
    case host::VariantType::R8: return std::get<double>(value);
    case host::VariantType::Str: return qirhart::utf8(std::get<host::WText>(value));
  }
  return nullptr;
}

}  // namespace qirhost
