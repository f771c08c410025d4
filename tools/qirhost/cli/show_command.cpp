// qirhost show [MENU]: what an engineer sees first when the device is online: its identity and tag, then a
// menu (the online menu by default) as a tree with the values read from the device, their units and
// validity. With --offline FILE the same for a data set, without a device: its identity, then the offline
// menu with the data set's values.
#include <iostream>

#include "hart/universal_commands.h"
#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/device_health.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/shown_reads.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

struct ShowOptions {
  std::string menu;  // the online or the offline root menu unless given
  std::string offline;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string language = kDefaultLanguage;
  bool help_texts = false;
  bool names = false;
};

// How the menu tree is laid out: labels alone unless the engineer asks for the names a command line takes.
struct TreeLayout {
  std::string language = kDefaultLanguage;
  bool help_texts = false;
  bool names = false;
};

// The menu as an indented tree: "[label]" for a menu, each variable with its value, each method by its
// label; with help texts each item's help indented under it.
class Tree : public MenuVisitor {
 public:
  Tree(qirhart::Session& host, ValueDisplay& display, TreeLayout layout)
      : host_(host), display_(display), layout_(std::move(layout)) {}

  void enter(const host::WText& name, const std::optional<host::WText>& label, int depth) override {
    std::cout << indent(depth) << "[" << label_or_name(label, name, layout_.language) << "]" << named(label, name)
              << "\n";
  }

  void method(const host::WText& name, int depth) override {
    auto method = qirhart::computed_state<qirhart::MethodState>(host_, name, host::kMethodRef);
    const auto label = method ? method->label : std::nullopt;
    std::cout << indent(depth) << label_or_name(label, name, layout_.language) << named(label, name) << "\n";
    help(method ? method->help : std::nullopt, depth);
  }

  void variable(const host::WText& name, const qirhart::MenuItemState& entry, int depth) override {
    // Every variable with its value, whether or not the menu asks for it: a viewer shows what it has.
    std::cout << indent(depth) << ValueDisplay::line(display_.show(name))
              << (qirhart::qualified(entry, 1) ? say(Phrase::kShownReadOnly, layout_.language) : "") << "\n";
    auto variable = qirhart::computed_state<qirhart::VariableState>(host_, name, host::kVariableRef);
    help(variable ? variable->help : std::nullopt, depth);
  }

  void other(const host::WText& name, int depth) override {
    std::cout << indent(depth) << (name.empty() ? "(empty entry)" : qirhart::utf8(name)) << "\n";
  }

 private:
  static std::string indent(int depth) { return std::string(2 * static_cast<std::size_t>(depth), ' '); }

  // " (name)" after a label when the names are asked for; a label that is the name already says it.
  std::string named(const std::optional<host::WText>& label, const host::WText& name) const {
    if (!layout_.names || text_in(label, layout_.language).empty()) return {};
    return " (" + qirhart::utf8(name) + ")";
  }

  void help(const std::optional<host::WText>& text, int depth) const {
    if (!layout_.help_texts) return;
    const std::string shown = text_in(text, layout_.language);
    std::size_t begin = 0;
    while (begin < shown.size()) {
      std::size_t end = shown.find('\n', begin);
      if (end == std::string::npos) end = shown.size();
      if (end > begin) std::cout << indent(depth + 2) << shown.substr(begin, end - begin) << "\n";
      begin = end + 1;
    }
  }

  qirhart::Session& host_;
  ValueDisplay& display_;
  TreeLayout layout_;
};

TreeLayout layout_of(const ShowOptions& options) { return {options.language, options.help_texts, options.names}; }

host::WText menu_named(qirhart::Session& host, const std::string& name, const std::string& language) {
  return existing_item(host, name, host::kMenuRef, language);
}

// A data set is shown from the file alone: a device option with it would be ignored, so it is refused.
void check_no_device(const ShowOptions& options) {
  if (device_options_given(options.device, options.pcap, options.delays)) {
    throw BadInput("--offline shows a data set without a device: no device options with it");
  }
}

int show_offline(const HostOptions& globals, const ShowOptions& options) {
  check_no_device(options);
  OfflineSession session(globals);
  const host::WText menu =
      menu_named(session.host(), options.menu.empty() ? "offline_root_menu" : options.menu, options.language);
  const DataSet data_set = session.load(options.offline);
  qirhart::SessionDefinitions shown_in(session.host(), options.language);
  ValueDisplay display(session.host(), shown_in);

  const DataSetDevice& device = data_set.device;
  std::cout << "Data set " << options.offline << " (" << data_set.source << ", " << data_set.created << ")\n"
            << "  Manufacturer: " << display.text(L"manufacturer_id", std::int32_t{device.manufacturer_id}) << "\n"
            << "  Device type: " << display.text(L"device_type", std::int32_t{device.device_type}) << "\n"
            << "  Device id: " << device.device_id << "\n"
            << "  Tag: " << device.tag << "\n"
            << "  Revisions: universal " << device.universal_revision << ", transmitter " << device.transmitter_revision
            << ", software " << device.software_revision << "\n\n";
  Tree tree(session.host(), display, layout_of(options));
  walk_menu(session.host(), menu, tree);
  return 0;
}

int show(const HostOptions& globals, const ShowOptions& options) {
  check_language(options.language);
  if (!options.offline.empty()) return show_offline(globals, options);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  const host::WText menu =
      menu_named(device.host(), options.menu.empty() ? "root_menu" : options.menu, options.language);
  qirhart::SessionDefinitions shown_in(device.host(), options.language);
  ValueDisplay display(device.host(), shown_in);
  const bool whole_view = options.menu.empty();
  std::vector<host::WText> menus{menu};
  if (whole_view) menus.insert(menus.begin(), L"menu_Header");
  TerminalProgress progress;
  const auto read_failure = read_what_is_shown(device, display, menus, progress.reporter());
  if (read_failure) std::cerr << "qirhost: " << *read_failure << "\n";
  if (whole_view) {
    // The whole online view opens with the device's health, as the status display judges it.
    VariableAccess access(device);
    try {
      read_status(device, access);
      std::cout << "Status: " << verdict_text(device_health(device.host(), options.language).verdict, options.language)
                << "\n";
    } catch (const DeviceRefusal& refusal) {
      std::cerr << "qirhost: the status was not read: " << refusal.what() << "\n";
      std::cout << "Status: unknown\n";
    }
  }

  std::cout << say(Phrase::kDeviceOn, options.language, {device.describe()}) << "\n";
  for (int number : {hart::kReadUniqueIdentifier, hart::kReadTagDescriptorDate}) {
    auto command = device.definitions().command(number, device.values());
    if (!command) continue;
    for (std::size_t i = 2; i < command->reply.size(); ++i) {  // after the two status items
      const auto& item = command->reply[i];
      if (item.constant || item.variable.empty()) continue;
      std::cout << "  " << ValueDisplay::line(display.show(item.variable)) << "\n";
    }
  }
  std::cout << "\n";
  Tree tree(device.host(), display, layout_of(options));
  for (const auto& shown : menus) {
    walk_menu(device.host(), shown, tree);
    if (shown != menus.back()) std::cout << "\n";
  }
  return read_failure ? kExitFailure : 0;
}

const SubcommandRegistrar show_registrar(
    "show",
    "show the identity and tag, then a menu with its values: a device's online menu, or a data set's offline one",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ShowOptions>();
      command.add_option("MENU", options->menu,
                         "the menu to show, by name or label (default root_menu, offline offline_root_menu)");
      command
          .add_option("--offline", options->offline, "show a data set FILE instead of a device (no device involved)")
          ->type_name("FILE");
      add_language_option(command, options->language, "language of labels, values and units");
      command.add_flag("--help-texts", options->help_texts, "each item's help text under it");
      command.add_flag("--names", options->names, "each menu's and method's name after its label");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return show(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
