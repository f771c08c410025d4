// The subcommands of qirhost. Each lives in its own file and registers itself with a static
// SubcommandRegistrar; main() offers every registered subcommand.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

// Runs a subcommand once the command line has been parsed; answers the exit status.
using Action = std::function<int()>;
// Adds the subcommand's options and arguments to `command` and answers its action. `globals` is filled
// in by the time the action runs.
using Installer = std::function<Action(CLI::App& command, const HostOptions& globals)>;

struct Subcommand {
  std::string name;
  std::string description;
  Installer install;
};

const std::vector<Subcommand>& subcommands();

struct SubcommandRegistrar {
  SubcommandRegistrar(std::string name, std::string description, Installer install);
};

// An option that may be given many times, each time with exactly one value: it never takes the
// positional arguments that follow it (`--sim-set a=1 flow_value` sets one value and reads flow_value).
CLI::Option* add_repeatable_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                   const std::string& description);

}  // namespace qirhost
