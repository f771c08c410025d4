// qirhost dump: every item computed once, as one JSON document.
#include <iostream>

#include "tools/qirhost/host_setup.h"
#include "tools/qirhost/json/dump.h"

namespace qirhost {
namespace {

struct DumpOptions {
  std::vector<std::string> settings;
};

// An item whose request fails still appears (as far as it was filled); the failure goes to standard
// error and the exit status says so.
int run_dump(const GlobalOptions& globals, const DumpOptions& options) {
  auto settings = parse_settings(options.settings);
  auto session = open_session(globals);
  apply_settings(*session, settings);
  auto document = dump_document(*session);
  std::cout << dump_text(document) << "\n";
  return report_failures(*session) ? kExitFailure : 0;
}

const SubcommandRegistrar dump_registrar("dump", "compute every item once and print the host's state as JSON",
                                         [](CLI::App& command, const GlobalOptions& globals) -> Action {
                                           auto options = std::make_shared<DumpOptions>();
                                           add_set_option(command, options->settings);
                                           return [&globals, options] { return run_dump(globals, *options); };
                                         });

}  // namespace
}  // namespace qirhost
