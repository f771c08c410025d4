// qirhost: loads the device description component and serves the engineer (see the subcommands).
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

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

// "; did you mean write?" naming the closest of `known` to `typed` (each after `within`), "" when none is close.
std::string did_you_mean(const std::string& typed, const std::vector<std::string>& known,
                         const std::string& within = "") {
  const auto close = qirhost::closest_names(typed, known);
  std::string said;
  for (std::size_t i = 0; i < close.size(); ++i)
    said += (i == 0 ? "; did you mean " : i + 1 == close.size() ? " or " : ", ") + within + close[i];
  return said.empty() ? said : said + "?";
}

// "unknown command: wrtie; did you mean write?"; under a command of commands (`within`, "offline "),
// "unknown command: offline nwe; did you mean offline new?".
std::string unknown_command(const std::string& typed, const CLI::App& app, const std::string& within = "") {
  std::vector<std::string> names;
  for (const auto* command : app.get_subcommands({})) names.push_back(command->get_name());
  const std::string close = did_you_mean(typed, names, within);
  return "unknown command: " + within + typed + (close.empty() ? " (qirhost " + within + "--help lists them)" : close);
}

// The command the words named last (the program itself when none): where an unknown word was meant.
const CLI::App& deepest_command(const CLI::App& app, std::string& within) {
  const CLI::App* named = &app;
  for (auto chain = app.get_subcommands(); !chain.empty(); chain = chain.front()->get_subcommands()) {
    named = chain.front();
    within += named->get_name() + " ";
  }
  return *named;
}

// "; did you mean --device?" for an option that is none of the command's, "" when none is close.
std::string closest_option(const CLI::App& app) {
  std::string within;
  const CLI::App& named = deepest_command(app, within);
  for (const auto& word : app.remaining(true)) {
    if (!word.starts_with("--")) continue;
    const std::string typed = word.substr(0, word.find('='));
    std::vector<std::string> names;
    for (const auto* command : {&named, &app})
      for (const auto* option : command->get_options())
        for (const auto& name : option->get_lnames())
          if (std::find(names.begin(), names.end(), "--" + name) == names.end()) names.push_back("--" + name);
    return did_you_mean(typed, names);
  }
  return "";
}

// The words a command of commands was given that name none of its commands: "offline nwe", or "offline" alone.
std::optional<std::string> unknown_inner_command(const CLI::App& app) {
  std::string within;
  const CLI::App* named = &deepest_command(app, within);
  if (named == &app || named->get_subcommands({}).empty()) return std::nullopt;
  const auto left = app.remaining(true);
  if (left.empty()) return within + "needs one of its commands (qirhost " + within + "--help lists them)";
  if (left.front().starts_with('-')) return std::nullopt;  // an unknown option, which CLI11 words well
  return unknown_command(left.front(), *named, within);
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
    if (app.get_subcommands().empty() && !app.remaining().empty() && !app.remaining().front().starts_with('-')) {
      std::cerr << "qirhost: " << unknown_command(app.remaining().front(), app) << "\n";
    } else if (auto inner = unknown_inner_command(app)) {
      std::cerr << "qirhost: " << *inner << "\n";
    } else {
      std::cerr << "qirhost: " << error.what() << closest_option(app) << "\n";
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
