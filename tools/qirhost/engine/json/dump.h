// The host's view of the component as one JSON document (`qirhost dump`): identity, registry, the two
// lists, every item's state by kind, and the log. Keys keep registration order; `null` marks what the
// component never wrote.
#pragma once

#include <string>

#include "qirhart/session.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

// The section of the document that holds items of a reference kind ("variables", "commands", ...);
// nullptr for a kind the document has no section for.
const char* dump_section(std::int16_t kind);

// One item's state as it appears under its section.
Json item_json(const qirhart::Session::Item& item);

// Every KernelInformation answer the document shows.
Json identity_json(host::IKernelInformation& identity);

// Computes every item not computed yet (registration order), then builds the document.
Json dump_document(qirhart::Session& session);

// The document's text: UTF-8, indented by one blank.
std::string dump_text(const Json& document);

}  // namespace qirhost
