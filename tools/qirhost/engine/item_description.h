// Everything the component says about one item under the values the host holds: for a variable its label,
// help, type, formats, range with unit, entries or bits with their texts and help, handling and validity
// with the values they depend on, the commands that read and write it, the menus that list it, its
// actions and relations; for a method, menu or command what it is and where it appears. One JSON model,
// printed as text or as JSON, so that both say the same.
#pragma once

#include <string>

#include "hart/definitions.h"
#include "qirhart/session.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

class ValueDisplay;

struct DescribedItem {
  host::WText name;
  std::int16_t kind = 0;
};

// "float", "enumeration", "packed ASCII", ...
const char* type_name(host::TypeKind kind);

// The item of any kind with this name (variables first, then methods, menus, commands, relations, arrays
// and collections); throws BadInput with the closest names of any kind when there is none.
DescribedItem find_any_item(qirhart::Session& host, const std::string& name, const std::string& language);

// `language`: "en", "de", "fr", "it" or "kt"; `with_value`: the session holds the device's (or a data
// set's) values, and the variable's value is part of the description.
Json describe_item(qirhart::Session& host, hart::Definitions& definitions, const DescribedItem& item,
                   const std::string& language, bool with_value);

// What a view needs to show and edit a variable: label, help, type with its size and formats, unit, range,
// entries or bits, handling and validity, as describe_item gives them; nothing for no such variable.
// `display` shows the session's values.
Json variable_attributes(qirhart::Session& host, hart::Definitions& definitions, ValueDisplay& display,
                         const host::WText& name, const std::string& language);

// The description as an engineer reads it: one "key: value" line each, lists indented under their key.
std::string description_text(const Json& description);

}  // namespace qirhost
