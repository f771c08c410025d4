// Finding the component's items by what an engineer types, a name or a label ("PV Damp" for
// flow_damping_value, case aside, in the language of the session's words): what is neither is answered with
// the closest names and labels there are ("did you mean flow_value?"), so that a typo or the wrong case
// costs one look rather than a search through the manual.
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

// An item as it may be typed: its name, and its label in the lookup's language ("" for none); its label in
// the default language too, which is not taken in another language but leads to the one that is.
struct KnownItem {
  std::string name;
  std::string label;
  std::string default_label = {};
};

// In `language`: the error for a name that is no item of that kind (any other kind: of any kind) among `known`, naming
// the closest names and labels there are (a label as `"PV Damp" (flow_damping_value)`).
BadInput unknown_name(const std::string& name, std::int16_t kind, const std::vector<KnownItem>& known,
                      const std::string& language);

// The items of that kind with their labels in `language`, in registration order.
std::vector<KnownItem> known_items(qirhart::Session& host, std::int16_t kind, const std::string& language);

// The names of the items among `known` whose label is `typed`, case aside (ASCII and Latin letters).
std::vector<std::string> labelled(const std::string& typed, const std::vector<KnownItem>& known);

// The item of that kind named or labelled `typed` (labels in `language`), as a wide name. Throws BadInput
// for a label several items share, naming them ("\"Flow Unit\" is the label of several items:
// flow_unit_selected, flow_units; ..."), and for what is neither, naming the closest names and labels of that
// kind ("the component has no variable named FLOW_VALUE; did you mean flow_value?").
host::WText existing_item(qirhart::Session& host, const std::string& typed, std::int16_t kind,
                          const std::string& language);

// The BadInput for a label that several of `names` share.
BadInput shared_label(const std::string& typed, const std::vector<std::string>& names, const std::string& language);

// "variable", "menu", "method", "command", ... for messages.
const char* kind_word(std::int16_t kind);

}  // namespace qirhost
