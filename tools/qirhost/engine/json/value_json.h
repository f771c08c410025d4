// A host value in JSON, as the dump and the method transcripts show it.
#pragma once

#include <nlohmann/json.hpp>

#include "host/values.h"

namespace qirhost {

// The JSON of qirhost's outputs: object keys keep the order they were added in.
using Json = nlohmann::ordered_json;

// A number of the value's own kind, a text, or null for the empty value.
Json json_value(const host::Variant& value);

}  // namespace qirhost
