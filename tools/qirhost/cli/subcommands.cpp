/*
 * Collects the subcommands that static registrars add before main() runs, in one list handed out
 * read-only.
 */
#include "tools/qirhost/cli/subcommands.h"

namespace qirhost {
namespace {

// A function-local static is built on the first call, so a registrar in another file can add to it
// whatever the order of static initialization.
std::vector<Subcommand>& registered() {
  static std::vector<Subcommand> all;
  return all;
}

}  // namespace

const std::vector<Subcommand>& subcommands() { return registered(); }

SubcommandRegistrar::SubcommandRegistrar(std::string name, std::string description, Installer install) {
  registered().push_back({std::move(name), std::move(description), std::move(install)});
}

CLI::Option* add_repeatable_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                   const std::string& description) {
  return command.add_option(name, values, description)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace qirhost
