// What every subcommand that talks to the component does first: load it, create its classes, run the
// eight initialisation operations, and set the values given with --set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qirhart/session.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

// Throws BadInput when the folder or the library in it is not usable.
std::unique_ptr<qirhart::Session> open_session(const HostOptions& globals);

// Every setting parsed; throws BadInput naming the first malformed one. With the session, an enumeration's
// value may be given by its entry's text or unit symbol too (flow_units=m3/h), as everywhere values are read.
std::vector<qirhart::Assignment> parse_settings(const std::vector<std::string>& settings,
                                                qirhart::Session* session = nullptr);

// Throws BadInput for a setting whose name is no registered variable (a typing error would otherwise
// change nothing, silently).
void check_setting_names(const qirhart::Session& session, const std::vector<qirhart::Assignment>& settings);

// Stores the values in the host's value store, their names checked first.
void apply_settings(qirhart::Session& session, const std::vector<qirhart::Assignment>& settings);

// Prints the items whose requests failed (one line each on standard error); answers whether there were any.
bool report_failures(const qirhart::Session& session, Notices& notices);

}  // namespace qirhost
