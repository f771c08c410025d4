// qirhost describe NAME: what the component says about one item, under the values of the device (read as
// far as the item needs them) or of a data set (--offline FILE).
#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/deciding_values.h"
#include "tools/qirhost/engine/item_description.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

// offline selects the source of the values: empty means a device session, otherwise it names a
// data set file and the device options must keep their defaults.
struct DescribeOptions {
  std::string name;
  bool json = false;
  std::string language = "en";
  std::string offline;
  DeviceOptions device;
  std::string pcap;
};

void print(const Json& description, bool json) {
  if (json)
    std::cout << description.dump(1) << "\n";
  else
    std::cout << description_text(description);
}

int describe_offline(const HostOptions& globals, const DescribeOptions& options) {
  // The check compares values, not whether an option was typed: --address 0 equals the default and
  // passes, --address 5 is refused. A changed default in DeviceOptions carries over for device,
  // but the 0 for the address is written out here.
  if (options.device.device != DeviceOptions{}.device || options.device.address != 0 ||
      options.device.has_sim_options() || !options.pcap.empty())
    throw BadInput("--offline describes under a data set's values: no device options with it");
  OfflineSession session(globals);
  // The name is looked up before the data set is loaded, so the item is settled before the file is
  // touched.
  const DescribedItem item = find_any_item(session.host(), options.name, options.language);
  session.load(options.offline);
  print(describe_item(session.host(), session.definitions(), item, options.language, true), options.json);
  return 0;
}

int describe(const HostOptions& globals, const DescribeOptions& options) {
  // This comes before the branch, so both the offline and the device path work with a checked
  // language.
  check_language(options.language);
  if (!options.offline.empty()) return describe_offline(globals, options);
  DeviceSession device(globals, options.device, options.pcap);
  const DescribedItem item = find_any_item(device.host(), options.name, options.language);
  // Stays false until the item's own value has been read, so the description does not present a
  // value that did not come from the device.
  bool with_value = false;
  if (item.kind == host::kVariableRef) {
    // The values the item's attributes depend on, and the item's own value, from the device.
    VariableAccess access(device);
    // This read stands outside the try: if it throws, the command ends, because the attributes
    // would rest on values nobody read. A failure in the block below costs only the item's own
    // value.
    read_deciding_values(device, access, item.name);
    try {
      // The unit is read before the value. If reading it fails, the value is not read either and
      // with_value stays false.
      if (auto unit = ValueDisplay(device).unit_variable(item.name)) access.read(*unit);
      access.read(item.name);
      with_value = true;
    } catch (const std::exception& error) {
      // The note goes to standard error, so standard output still carries just the description and
      // --json stays parseable. The command then still returns 0.
      std::cerr << "qirhost: " << options.name << " not read: " << error.what() << "\n";
    }
  }
  print(describe_item(device.host(), device.definitions(), item, options.language, with_value), options.json);
  return 0;
}

const SubcommandRegistrar describe_registrar(
    "describe",
    "everything the component says about a variable, method, menu or command: texts, type, range, entries, "
    "handling, validity and what they depend on, commands, menus, actions, relations",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<DescribeOptions>();
      command
          .add_option("NAME", options->name, "the item's name or label, for example flow_damping_value or \"PV Damp\"")
          ->required();
      command.add_flag("--json", options->json, "print the description as one JSON object");
      add_language_option(command, options->language, "language of the texts");
      command.add_option("--offline", options->offline, "describe under a data set FILE's values (no device involved)")
          ->type_name("FILE");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      return [&globals, options] { return describe(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
