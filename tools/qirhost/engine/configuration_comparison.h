// Two configurations compared as an engineer reads them, for `compare` and the workbench alike: the
// differences in the order of the printed configuration, each side's values in its display format and unit
// under that side's own values.
#pragma once

#include <string>

#include "qirhart/session.h"
#include "tools/qirhost/engine/dataset/comparison.h"

namespace qirhost {

// `scratch` is a session of the component whose values this replaces (each side's in turn): never the
// session of a device being worked on. Labels, value texts and units come in `language`.
Comparison compared_as_shown(qirhart::Session& scratch, const DataSet& a, const DataSet& b,
                             const std::string& language);

// As `compare --json` prints it; `a` and `b` name the sides.
Json comparison_json(const Comparison& comparison, const std::string& a, const std::string& b);

}  // namespace qirhost
