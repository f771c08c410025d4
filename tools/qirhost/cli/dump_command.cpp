// qirhost dump: every item computed once, as one JSON document.
#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/json/dump.h"

namespace qirhost {
namespace {

struct DumpOptions {
  std::vector<std::string> settings;
};

// An item whose request fails still appears (as far as it was filled); the failure goes to standard
// error and the exit status says so.
int run_dump(const HostOptions& globals, const DumpOptions& options) {
  auto session = open_session(globals);
  auto settings = parse_settings(options.settings, session.get());
  apply_settings(*session, settings);
  auto document = dump_document(*session);
  std::cout << dump_text(document) << "\n";
  return report_failures(*session, globals.told()) ? kExitFailure : 0;
}

const SubcommandRegistrar dump_registrar("dump", "compute every item once and print the host's state as JSON",
                                         [](CLI::App& command, const HostOptions& globals) -> Action {
                                           auto options = std::make_shared<DumpOptions>();
                                           add_set_option(command, options->settings);
                                           return [&globals, options] { return run_dump(globals, *options); };
                                         });

}  // namespace
}  // namespace qirhost
