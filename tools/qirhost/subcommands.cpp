/*
 * Collects the subcommands that registrars add while static objects are initialised. The list is a
 * function-local static, so it exists whichever registrar runs first.
 */
#include "tools/qirhost/subcommands.h"

namespace qirhost {
namespace {

std::vector<Subcommand>& registered() {
  static std::vector<Subcommand> all;
  return all;
}

}  // namespace

const std::vector<Subcommand>& subcommands() { return registered(); }

SubcommandRegistrar::SubcommandRegistrar(std::string name, std::string description, Installer install) {
  registered().push_back({std::move(name), std::move(description), std::move(install)});
}

}  // namespace qirhost
