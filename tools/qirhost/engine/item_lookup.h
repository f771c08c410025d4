// Finding the component's items by the names an engineer types: a name that is none of them is answered
// with the closest names there are ("did you mean flow_value?"), so that a typo or the wrong case costs
// one look rather than a search through the manual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qirhart/session.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

// Up to `at_most` known names close to `typed` (the same letters in another case, one inside the other,
// or a few letters apart), the closest first; none when nothing is close.
std::vector<std::string> closest_names(const std::string& typed, const std::vector<std::string>& known,
                                       std::size_t at_most = 3);

// In `language`: the error for a name that is no item of that kind (any other kind: of any kind) among `known`, naming
// the closest names there are.
BadInput unknown_name(const std::string& name, std::int16_t kind, const std::vector<std::string>& known,
                      const std::string& language);

// The item of that kind and name as a wide name; throws BadInput naming what there is not and the
// closest names of that kind ("the component has no variable named FLOW_VALUE; did you mean flow_value?").
host::WText existing_item(qirhart::Session& host, const std::string& name, std::int16_t kind,
                          const std::string& language);

// "variable", "menu", "method", "command", ... for messages.
const char* kind_word(std::int16_t kind);

}  // namespace qirhost
