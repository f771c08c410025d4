// qirhost: loads the device description component and serves the engineer (see the subcommands).
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>

#include "qirhart/text.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/program_version.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_notices.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"

namespace {

// The component folder where the build put it relative to this program (beside it in the tree).
std::string default_component_folder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return QIR_COMPONENT_BESIDE_PROGRAM;  // relative to the working folder: the best left
  return (program.parent_path() / QIR_COMPONENT_BESIDE_PROGRAM).lexically_normal().string();
}

// The program's, the component's and the data set format's versions; the component is loaded from
// --component to be asked.
int print_versions(const qirhost::HostOptions& globals) {
  using namespace qirhost;
  std::cout << "qirhost " << kProgramVersion << "\n" << std::flush;
  auto session = open_session(globals);
  std::string version = qirhart::utf8(session->identity().GetLocalVersion());
  version.erase(0, version.find_first_not_of(' '));
  std::cout << "component " << qirhart::kComponentLibrary << " " << version << " (" << globals.component_folder << ")\n"
            << "data set format " << kDataSetFormat << " " << kDataSetVersion << "\n";
  return 0;
}

// "unknown command: wrtie; did you mean write?"
std::string unknown_command(const std::string& typed, const CLI::App& app) {
  std::vector<std::string> names;
  for (const auto* command : app.get_subcommands({})) names.push_back(command->get_name());
  const auto close = qirhost::closest_names(typed, names);
  std::string message = "unknown command: " + typed;
  for (std::size_t i = 0; i < close.size(); ++i)
    message += (i == 0 ? "; did you mean " : i + 1 == close.size() ? " or " : ", ") + close[i];
  return close.empty() ? message + " (qirhost --help lists them)" : message + "?";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qirhost;
  // An interrupt ends the program with 130 (143 for SIGTERM) unless a subcommand arms it for a safe stop.
  Interruption::instance();
  CLI::App app{"qirhost: the host of the flowmeter's device description component"};
  app.require_subcommand(0, 1);
  app.fallthrough();
  bool version = false;
  app.add_flag("--version", version, "print the program's, the component's and the data set format's versions");

  TerminalNotices notices;
  HostOptions globals;
  globals.notices = &notices;
  globals.component_folder = default_component_folder();
  app.add_option("--component", globals.component_folder, "the folder holding QIRKAL_H7E520101.so");

  std::vector<const Subcommand*> offered;
  for (const auto& subcommand : subcommands()) offered.push_back(&subcommand);
  std::sort(offered.begin(), offered.end(), [](auto* a, auto* b) { return a->name < b->name; });
  std::map<const CLI::App*, Action> actions;
  for (const auto* subcommand : offered) {
    CLI::App* command = app.add_subcommand(subcommand->name, subcommand->description);
    actions[command] = subcommand->install(*command, globals);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    if (app.get_subcommands().empty() && !app.remaining().empty()) {
      std::cerr << "qirhost: " << unknown_command(app.remaining().front(), app) << "\n";
    } else {
      std::cerr << "qirhost: " << error.what() << "\n";
    }
    return kExitUsage;
  }

  if (app.get_subcommands().empty()) {
    if (!version) {
      std::cerr << "qirhost: A subcommand is required\n";
      return kExitUsage;
    }
    try {
      return print_versions(globals);
    } catch (const BadInput& error) {
      std::cerr << "qirhost: " << error.what() << "\n";
      return kExitUsage;
    }
  }

  // The host's own words in what it refuses follow the language the subcommand's --lang names.
  for (auto chain = app.get_subcommands(); !chain.empty(); chain = chain.front()->get_subcommands()) {
    const CLI::Option* language = chain.front()->get_option_no_throw("--lang");
    if (language && language->count() > 0 && is_known_language(language->as<std::string>()))
      globals.language = language->as<std::string>();
  }

  try {
    return actions.at(app.get_subcommands().front())();
  } catch (const BadInput& error) {
    std::cerr << "qirhost: " << error.what() << "\n";
    return kExitUsage;
  } catch (const DataSetError& error) {
    // A data set file of the wrong shape is bad input, whichever subcommand read it.
    std::cerr << "qirhost: " << error.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "qirhost: " << qirhart::describe_error(error) << "\n";
    return kExitFailure;
  }
}
