// A host value in JSON, as the dump and the method transcripts show it.
#pragma once

#include <nlohmann/json.hpp>

#include "host/values.h"

namespace qirhart {

// A number of the value's own kind, a text, or null for the empty value.
nlohmann::ordered_json json_value(const host::Variant& value);

}  // namespace qirhart
