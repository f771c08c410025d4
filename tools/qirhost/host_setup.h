// What every subcommand that talks to the component does first: load it, create its classes, run the
// eight initialisation operations, and set the values given with --set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qirhart/session.h"
#include "qirhart/value_text.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

// Throws UsageError when the folder or the library in it is not usable.
std::unique_ptr<qirhart::Session> open_session(const GlobalOptions& globals);

// `--set NAME=VALUE`, repeatable.
void add_set_option(CLI::App& command, std::vector<std::string>& settings);

// Every setting parsed; throws UsageError naming the first malformed one.
std::vector<qirhart::Assignment> parse_settings(const std::vector<std::string>& settings);

// Stores the values in the host's value store; throws UsageError for a name that is not a registered
// variable (a typing error would otherwise change nothing, silently).
void apply_settings(qirhart::Session& session, const std::vector<qirhart::Assignment>& settings);

// Prints the items whose requests failed (one line each on standard error); answers whether there were any.
bool report_failures(const qirhart::Session& session);

}  // namespace qirhost
