// qirhost show [MENU]: what an engineer sees first when the device is online: its identity and tag, then a
// menu (the online menu by default) as a tree with the values read from the device, their units and
// validity. With --offline FILE the same for a data set, without a device: its identity, then the offline
// menu with the data set's values.
#include <iostream>
#include <set>

#include "hart/universal_commands.h"
#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/device_health.h"
#include "tools/qirhost/item_lookup.h"
#include "tools/qirhost/offline_session.h"
#include "tools/qirhost/upload.h"
#include "tools/qirhost/value_display.h"

namespace qirhost {
namespace {

struct ShowOptions {
  // Left empty, it also makes the online view a whole one, with the status and the header menu.
  std::string menu;  // the online or the offline root menu unless given
  std::string offline;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

// The root menu is at depth 0, so nine levels of menus can print, 0 to 8.
constexpr int kMaxDepth = 8;

std::string label_of(const std::optional<host::WText>& label, const host::WText& name) {
  std::string text = label ? qirhart::utf8(qirhart::default_text(*label)) : "";
  // A missing label and an empty one both fall back to the item's name, so a heading is not left
  // blank.
  return text.empty() ? qirhart::utf8(name) : text;
}

// Prints a menu depth-first on standard output: menu() writes the heading and passes each entry to
// item(), which calls menu() again for a submenu. The host and the display are held by reference
// and must outlive the tree.
class Tree {
 public:
  Tree(qirhart::Session& host, ValueDisplay& display) : host_(host), display_(display) {}

  void menu(const host::WText& name, int depth) {
    // The depth is tested first, so a menu that is too deep is not added to the set. The entries
    // of a menu at depth 8 still print, at depth 9, except those that are menus themselves.
    if (depth > kMaxDepth || !open_.insert(name).second) return;  // a menu inside itself
    auto menu = qirhart::computed_state<qirhart::MenuState>(host_, name, host::kMenuRef);
    // A menu with no computed state still gets its heading, made from its name, but no entries.
    std::cout << indent(depth) << "[" << label_of(menu ? menu->label : std::nullopt, name) << "]\n";
    if (menu) {
      for (const auto& entry : menu->items) item(entry, depth + 1);
    }
    // Only the menus on the path from the root stay in the set, so one menu may appear under two
    // different parents.
    open_.erase(name);
  }

 private:
  static std::string indent(int depth) { return std::string(2 * static_cast<std::size_t>(depth), ' '); }

  void item(const qirhart::MenuItemState& entry, int depth) {
    // An entry may lack its reference or its name; this test has to come before the dereference
    // below.
    if (!entry.ref || !entry.ref->name || entry.ref->name->empty()) {
      std::cout << indent(depth) << "(empty entry)\n";
      return;
    }
    const host::WText& name = *entry.ref->name;
    auto flag = [&](std::int16_t index) { return qirhart::qualified(entry, index); };
    switch (entry.ref->kind.value_or(-1)) {
      case host::kMenuRef: return menu(name, depth);
      case host::kMethodRef: {
        // Methods are only listed, with the name that `qirhost run` takes; nothing is executed
        // here.
        auto method = qirhart::computed_state<qirhart::MethodState>(host_, name, host::kMethodRef);
        std::cout << indent(depth) << label_of(method ? method->label : std::nullopt, name) << " (method "
                  << qirhart::utf8(name) << ")\n";
        return;
      }
      case host::kVariableRef: {
        Shown shown = display_.show(name);
        // Flag 0 selects the full line with the value. Without it only the names are shown: a
        // label "Damping" on an invalid variable damping gives "Damping (damping) [not valid]",
        // and with no label just "damping [not valid]".
        std::string line = flag(0) ? ValueDisplay::line(shown)
                                   : (shown.label.empty() ? shown.name : shown.label + " (" + shown.name + ")") +
                                         (shown.valid ? "" : " [not valid]");
        std::cout << indent(depth) << line << (flag(1) ? " (read only)" : "") << "\n";
        return;
      }
      default: std::cout << indent(depth) << qirhart::utf8(name) << "\n";
    }
  }

  qirhart::Session& host_;
  ValueDisplay& display_;
  std::set<host::WText> open_;
};

host::WText menu_named(qirhart::Session& host, const std::string& name) {
  return existing_item(host, name, host::kMenuRef);
}

// A data set is shown from the file alone: a device option with it would be ignored, so it is refused.
void check_no_device(const ShowOptions& options) {
  // The device is compared with its default, so `--device sim` spelled out passes like no option
  // at all.
  if (options.device.device != DeviceOptions{}.device || options.device.address != 0 ||
      options.device.has_sim_options() || !options.pcap.empty() || !options.delays.empty()) {
    throw UsageError("--offline shows a data set without a device: no device options with it");
  }
}

int show_offline(const GlobalOptions& globals, const ShowOptions& options) {
  check_no_device(options);
  OfflineSession session(globals);
  // The menu name is resolved before the data set is loaded and before anything is printed.
  const host::WText menu = menu_named(session.host(), options.menu.empty() ? "offline_root_menu" : options.menu);
  const DataSet data_set = session.load(options.offline);
  ValueDisplay display(session.host(), session.definitions());

  const DataSetDevice& device = data_set.device;
  std::cout << "Data set " << options.offline << " (" << data_set.source << ", " << data_set.created << ")\n"
            << "  Manufacturer: " << display.text(L"manufacturer_id", std::int32_t{device.manufacturer_id}) << "\n"
            << "  Device type: " << display.text(L"device_type", std::int32_t{device.device_type}) << "\n"
            << "  Device id: " << device.device_id << "\n"
            << "  Tag: " << device.tag << "\n"
            << "  Revisions: universal " << device.universal_revision << ", transmitter " << device.transmitter_revision
            << ", software " << device.software_revision << "\n\n";
  Tree(session.host(), display).menu(menu, 0);
  return 0;
}

// Shows a device online in a fixed order: the upload, the status, the identity and tag, the
// commands that got no answer, then the menus. The upload comes first because the later steps
// print the values it reads. The offline case branches off before a DeviceSession is made.
int show(const GlobalOptions& globals, const ShowOptions& options) {
  if (!options.offline.empty()) return show_offline(globals, options);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  const host::WText menu = menu_named(device.host(), options.menu.empty() ? "root_menu" : options.menu);
  UploadResult uploaded = upload(device.channel(), device.definitions(), device.values());
  ValueDisplay display(device);
  // Naming root_menu explicitly is not the same as leaving MENU out: the status and the header
  // menu then do not appear.
  const bool whole_view = options.menu.empty();
  if (whole_view) {
    // The whole online view opens with the device's health, as the status display judges it.
    VariableAccess access(device);
    try {
      read_status(device, access);
      std::cout << "Status: " << verdict_text(device_health(device.host(), "en").verdict) << "\n";
    } catch (const DeviceRefusal& refusal) {
      // A refused status is not fatal: the view goes on with "unknown", and the exit status does
      // not change.
      std::cerr << "qirhost: the status was not read: " << refusal.what() << "\n";
      std::cout << "Status: unknown\n";
    }
  }

  std::cout << "Device on " << device.describe() << "\n";
  // The lines come from the reply definitions of these two commands, not from a fixed list of
  // variables; a command the definitions lack is passed over.
  for (int number : {hart::kReadUniqueIdentifier, hart::kReadTagDescriptorDate}) {
    auto command = device.definitions().command(number, device.values());
    if (!command) continue;
    // A reply of five items gives the items at 2, 3 and 4; one with two items or fewer prints
    // nothing.
    for (std::size_t i = 2; i < command->reply.size(); ++i) {  // after the two status items
      const auto& item = command->reply[i];
      // Constants and unnamed items have no variable to look up.
      if (item.constant || item.variable.empty()) continue;
      std::cout << "  " << ValueDisplay::line(display.show(item.variable)) << "\n";
    }
  }
  // These go to standard error, so that standard output carries only the view.
  for (const auto& missing : uploaded.unanswered) std::cerr << "qirhost: no answer to " << missing << "\n";
  std::cout << "\n";
  if (whole_view) {
    Tree(device.host(), display).menu(L"menu_Header", 0);
    std::cout << "\n";
  }
  Tree(device.host(), display).menu(menu, 0);
  // The menus are printed even when commands went unanswered; only the exit status tells a script
  // that the view is incomplete.
  return uploaded.unanswered.empty() ? 0 : kExitFailure;
}

const SubcommandRegistrar show_registrar(
    "show",
    "show the identity and tag, then a menu with its values: a device's online menu, or a data set's offline one",
    [](CLI::App& command, const GlobalOptions& globals) -> Action {
      // Shared, because the parser fills the options after this function has returned and the
      // action reads them later still. The globals are captured by reference and must outlive the
      // action.
      auto options = std::make_shared<ShowOptions>();
      command.add_option("MENU", options->menu, "the menu to show (default root_menu, offline offline_root_menu)");
      command
          .add_option("--offline", options->offline, "show a data set FILE instead of a device (no device involved)")
          ->type_name("FILE");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return show(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
