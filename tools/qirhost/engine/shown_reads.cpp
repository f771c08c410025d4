/*
 * Walks menus with a visitor that collects variable names, and reads from the device those the
 * host holds no value for. read_what_is_shown lists the names of two identity replies first and
 * the menus' names after them, adds each one's unit variable and reads the batch; the next round
 * walks again with the values now held.
 */
#include "tools/qirhost/engine/shown_reads.h"

#include <set>

#include "hart/universal_commands.h"
#include "tools/qirhost/engine/menu_walk.h"

namespace qirhost {
namespace {

class ShownVariables : public MenuVisitor {
 public:
  void enter(const host::WText&, const std::optional<host::WText>&, int) override {}
  void variable(const host::WText& name, const qirhart::MenuItemState&, int) override { names.push_back(name); }
  std::vector<std::wstring> names;
};

}  // namespace

std::vector<std::wstring> variables_shown(qirhart::Session& host, const std::vector<host::WText>& menus) {
  ShownVariables shown;
  for (const auto& menu : menus) walk_menu(host, menu, shown);
  std::vector<std::wstring> once;
  std::set<std::wstring> seen;
  for (const auto& name : shown.names)
    if (seen.insert(name).second) once.push_back(name);
  return once;
}

std::optional<std::string> read_what_is_shown(DeviceSession& device, ValueDisplay& display,
                                              const std::vector<host::WText>& menus, const UploadProgress& progress) {
  // Outlives the rounds, so a variable that still has no value after a read is not asked for
  // twice. When a round meets only names that are held or already asked for, wanted stays empty
  // and the loop ends.
  std::set<std::wstring> asked;
  for (int round = 0; round < 3; ++round) {
    ShownVariables shown;
    for (int number : {hart::kReadUniqueIdentifier, hart::kReadTagDescriptorDate})
      if (auto command = device.definitions().command(number, device.values()))
        for (const auto& item : command->reply)
          if (!item.constant && !item.variable.empty()) shown.names.push_back(item.variable);
    for (const auto& menu : menus) walk_menu(device.host(), menu, shown);
    std::vector<std::wstring> wanted;
    auto want = [&](const std::wstring& name) {
      if (!device.values().contains(name) && asked.insert(name).second) wanted.push_back(name);
    };
    for (const auto& name : shown.names) {
      want(name);
      if (auto unit = display.unit_to_read(name)) want(*unit);
    }
    if (wanted.empty()) return std::nullopt;
    try {
      read_with_context(device, wanted, progress, [](const std::wstring&) {});
    } catch (const UploadFailure& failure) {
      return std::string(failure.what());
    }
  }
  return std::nullopt;
}

}  // namespace qirhost
