// qirhost read VAR...: reads device variables through the commands that carry them and shows each with its
// label, value in its display format, and unit.
#include <iostream>

#include "hart/status.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/deciding_values.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {
namespace {

struct ReadOptions {
  std::vector<std::string> variables;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string language = kDefaultLanguage;
};

// A warning the device answered with (the values came, but the engineer should know).
void report_warning(VariableAccess& access, const hart::Exchange& ex, int command) {
  int code = ex.outcome.response_code;
  if (code == 0) return;
  std::string text = access.response_text(command, code);
  std::cerr << "qirhost: command " << command << " answered " << code << (text.empty() ? "" : " \"" + text + "\"")
            << "\n";
}

int read_variables(const HostOptions& globals, const ReadOptions& options) {
  check_language(options.language);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  VariableAccess access(device);
  qirhart::SessionDefinitions shown_in(device.host(), options.language);
  ValueDisplay display(device.host(), shown_in);
  const hart::ValueStore identified = device.values();
  TerminalProgress progress;
  int status = 0;
  int number = 0;
  const int count = static_cast<int>(options.variables.size());
  for (const auto& typed : options.variables) {
    // A label names its variable as well as its name does.
    const std::wstring name = existing_item(device.host(), typed, host::kVariableRef, device.language());
    progress.show("reading " + std::to_string(++number) + " of " + std::to_string(count) + ": " + typed);
    try {
      read_deciding_values(device, access, name);
      // A value a command of this read brought already (one sent for an earlier variable carries it too)
      // is not asked again: each command goes out once. What the identification found is read anew.
      if (identified.contains(name) || !device.values().contains(name)) {
        auto route = access.read_route(name);
        if (!route) throw BadInput("no command of the device reads " + typed);
        report_warning(access, access.send(*route), route->command);
      }
      // The unit the value is shown in comes from the device too.
      if (auto unit = display.unit_to_read(name); unit && !device.values().contains(*unit)) {
        try {
          access.read(*unit);
        } catch (const std::exception&) {
          // shown without the unit's text
        }
      }
      progress.show("");
      std::cout << ValueDisplay::line(display.show(name)) << "\n";
    } catch (const DeviceRefusal& refusal) {
      progress.show("");
      std::cerr << "qirhost: " << say(Phrase::kNotRead, options.language, {typed, refusal.what()}) << "\n";
      status = kExitFailure;
    }
  }
  return status;
}

const SubcommandRegistrar read_registrar(
    "read", "read device variables through the commands that carry them",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ReadOptions>();
      command.add_option("VAR", options->variables, "variables to read, by name or label: flow_value, \"PV Damp\"")
          ->required();
      add_language_option(command, options->language, "language of labels, values and units");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return read_variables(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
