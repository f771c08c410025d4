// qirhost write VAR=VALUE...: writes device variables through the commands that carry them (values that
// travel together go in one command), then reads each back and shows it as read does.
#include <algorithm>
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/value_display.h"
#include "tools/qirhost/variable_access.h"

namespace qirhost {
namespace {

struct WriteOptions {
  std::vector<std::string> assignments;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

struct Group {
  Route route;
  std::map<std::wstring, host::Variant> values;
};

int write_variables(const GlobalOptions& globals, const WriteOptions& options) {
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  VariableAccess access(device);
  ValueDisplay display(device);

  // Every assignment checked before anything is sent.
  std::vector<Group> groups;
  std::vector<std::wstring> written;
  for (const auto& assignment : options.assignments) {
    auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw UsageError("malformed " + assignment + " (VAR=VALUE)");
    const std::wstring name = qirhart::wide(assignment.substr(0, equals));
    if (!device.host().item(name, host::kVariableRef)) {
      throw UsageError("the component has no variable named " + assignment.substr(0, equals));
    }
    auto def = device.definitions().variable(name, device.values());
    if (!def) throw UsageError("the component does not describe " + assignment.substr(0, equals));
    if (!def->writable) throw UsageError(assignment.substr(0, equals) + " is read only");
    host::Variant value = typed_value(*def, assignment.substr(equals + 1));
    auto route = access.write_route(name);
    if (!route) throw UsageError("no command of the device writes " + assignment.substr(0, equals));
    auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return g.route.command == route->command && host::equal_values(g.route.index, route->index) &&
             g.route.index_variable == route->index_variable;
    });
    if (same == groups.end()) same = groups.insert(groups.end(), Group{*route, {}});
    same->values[name] = value;
    written.push_back(name);
  }

  int status = 0;
  for (const auto& group : groups) {
    try {
      auto ex = access.write(group.route, group.values);
      if (int code = ex.outcome.response_code; code != 0) {
        std::string text = access.response_text(group.route.command, code);
        std::cerr << "qirhost: command " << group.route.command << " answered " << code
                  << (text.empty() ? "" : " \"" + text + "\"") << "\n";
      }
    } catch (const DeviceRefusal& refusal) {
      std::cerr << "qirhost: not written: " << refusal.what() << "\n";
      status = kExitFailure;
    }
  }
  // What the device holds now.
  for (const auto& name : written) {
    try {
      access.read(name);
      std::cout << ValueDisplay::line(display.show(name)) << "\n";
    } catch (const DeviceRefusal& refusal) {
      std::cerr << "qirhost: " << qirhart::utf8(name) << " not read back: " << refusal.what() << "\n";
      status = kExitFailure;
    } catch (const UsageError&) {
      std::cout << ValueDisplay::line(display.show(name)) << "\n";  // write-only: as sent
    }
  }
  return status;
}

const SubcommandRegistrar write_registrar(
    "write", "write device variables through the commands that carry them, and read them back",
    [](CLI::App& command, const GlobalOptions& globals) -> Action {
      auto options = std::make_shared<WriteOptions>();
      command.add_option("VAR=VALUE", options->assignments, "for example flow_damping_value=2.5 or tag=FT-200")
          ->required();
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return write_variables(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
