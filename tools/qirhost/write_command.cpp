// qirhost write VAR=VALUE...: checks every value against what the component says of its variable, then
// writes them through the commands that carry them (values that travel together go in one command), reads
// each back and reports only what the device confirmed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "hart/value_check.h"
#include "qirhart/text.h"
#include "tools/qirhost/audit_options.h"
#include "tools/qirhost/deciding_values.h"
#include "tools/qirhost/dialogue/host_phrases.h"
#include "tools/qirhost/interruption.h"
#include "tools/qirhost/item_lookup.h"
#include "tools/qirhost/languages.h"
#include "tools/qirhost/value_writer.h"

namespace qirhost {
namespace {

struct WriteOptions {
  std::vector<std::string> assignments;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  bool yes = false;
  AuditOptions audit;
  std::string language = kDefaultLanguage;
};

std::vector<Assignment> parse_assignments(DeviceSession& device, VariableAccess& access,
                                          const std::vector<std::string>& typed, const std::string& language) {
  std::vector<Assignment> parsed;
  for (const auto& assignment : typed) {
    auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw UsageError("malformed " + assignment + " (VAR=VALUE)");
    const std::string name = assignment.substr(0, equals);
    const std::wstring wide_name = existing_item(device.host(), name, host::kVariableRef);
    // Whether it is writable, and what it accepts, as the device's own values decide it.
    read_deciding_values(device, access, wide_name);
    auto def = device.definitions().variable(wide_name, device.values());
    if (!def) throw UsageError("the component does not describe " + name);
    if (!def->writable) throw UsageError(say(Phrase::kReadOnly, language, {name}));
    host::Variant value = hart::as_device_keeps(*def, typed_value(*def, assignment.substr(equals + 1)));
    auto route = access.write_route(wide_name);
    if (!route) throw UsageError("no command of the device writes " + name);
    parsed.push_back({wide_name, value, *route});
  }
  return parsed;
}

// The session computes what the component says of a variable from the values it holds: while a value is
// checked, it holds those the whole command line asks for, so that a value and the unit or range it is
// given in on the same line are judged together.
class PlannedValues {
 public:
  PlannedValues(hart::ValueStore& values, const std::vector<Assignment>& assignments) : values_(values), held_(values) {
    for (const auto& a : assignments) values_.set(a.name, a.value);
  }
  ~PlannedValues() { values_ = held_; }
  PlannedValues(const PlannedValues&) = delete;
  PlannedValues& operator=(const PlannedValues&) = delete;

 private:
  hart::ValueStore& values_;
  hart::ValueStore held_;
};

void check_assignments(DeviceSession& device, VariableAccess& access, ValueDisplay& display,
                       const std::vector<Assignment>& assignments, const std::string& language) {
  const Assignment* refused = nullptr;
  {
    PlannedValues planned(device.values(), assignments);
    for (const auto& a : assignments) {
      auto def = device.definitions().variable(a.name, device.values());
      if (!def) throw UsageError("the component does not describe " + qirhart::utf8(a.name));
      if (hart::value_refusal(*def, a.value)) {
        refused = &a;
        break;
      }
    }
  }
  if (!refused) return;
  // The limits are shown in the unit the device holds, unless the command line sets it.
  if (auto unit = display.unit_variable(refused->name); unit && !device.values().contains(*unit)) {
    try {
      access.read(*unit);
    } catch (const std::exception&) {
      // the limits are shown without their unit
    }
  }
  PlannedValues planned(device.values(), assignments);
  auto def = device.definitions().variable(refused->name, device.values());
  throw UsageError(
      say(Phrase::kNotWritten, language,
          {hart::value_refusal(*def, refused->value, display.unit(refused->name, device.values())).value_or("")}));
}

// A device taken off polling address 0 parks its loop current at 4 mA (multidrop) and answers only at its
// new address: an engineer confirms that at the terminal, a script with --yes.
void confirm_polling_address(const std::vector<Assignment>& assignments, bool yes) {
  for (const auto& a : assignments) {
    if (a.name != L"polling_address" || host::to_double(a.value) == 0) continue;
    const std::string address = std::to_string(static_cast<long>(host::to_double(a.value)));
    std::cerr << "qirhost: polling address " << address
              << " puts the device in multidrop mode: its loop current is parked at 4 mA, and afterwards it "
                 "answers only at address "
              << address << " (--address " << address << ")\n";
    if (yes) return;
    if (!isatty(STDIN_FILENO)) throw UsageError("polling_address=" + address + " not written: confirm it with --yes");
    std::cerr << "Write polling_address " << address << "? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") throw UsageError("polling_address not written");
  }
}

// A unit goes to the device before the values given in it: the device converts what it holds into a new
// unit, so a range written first would be converted away from what the engineer typed.
std::vector<WriteGroup> in_write_order(std::vector<WriteGroup> groups, ValueDisplay& display) {
  std::set<std::wstring> units;
  for (const auto& group : groups)
    for (const auto& entry : group.values)
      if (auto unit = display.unit_variable(entry.first)) units.insert(*unit);
  std::stable_partition(groups.begin(), groups.end(), [&](const WriteGroup& group) {
    return std::any_of(group.values.begin(), group.values.end(),
                       [&](const auto& entry) { return units.count(entry.first) != 0; });
  });
  return groups;
}

int write_variables(const GlobalOptions& globals, const WriteOptions& options) {
  check_language(options.language);
  // A trail that cannot be kept stops the write before anything goes on the line.
  const auto trail = open_audit(options.audit);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  VariableAccess access(device);
  ValueDisplay display(device);
  qirhart::SessionDefinitions shown_in(device.host(), options.language);
  ValueDisplay shown(device.host(), shown_in);

  // Every assignment checked before anything is written: all are written or none.
  const auto assignments = parse_assignments(device, access, options.assignments, options.language);
  check_assignments(device, access, display, assignments, options.language);
  confirm_polling_address(assignments, options.yes);

  // Interrupted, the write stops after the exchange on the line; what was written is read back and shown.
  Interruption& interruption = Interruption::instance();
  interruption.arm();
  interruption.set_notes("qirhost: stopping: the exchange on the line finishes, then what was written is read back",
                         "qirhost: ended at once: some values may have been written without being read back");
  ValueWriter writer(device, access, display, trail.get(), {.shown = &shown});
  writer.note_before(assignments);
  std::set<std::wstring> sent;
  for (const auto& group : in_write_order(group_by_route(assignments), display)) {
    if (interruption.requested()) break;
    writer.write(group);
    for (const auto& entry : group.values) sent.insert(entry.first);
  }
  for (const auto& assignment : assignments) {
    if (sent.count(assignment.name)) {
      writer.read_back(assignment);
    } else {
      std::cerr << "qirhost: " << qirhart::utf8(assignment.name) << " not written: interrupted before it was sent\n";
    }
  }
  return interruption.requested() ? interruption.exit_status() : writer.status();
}

const SubcommandRegistrar write_registrar(
    "write", "write device variables through the commands that carry them, and read them back",
    [](CLI::App& command, const GlobalOptions& globals) -> Action {
      auto options = std::make_shared<WriteOptions>();
      command.add_option("VAR=VALUE", options->assignments, "for example flow_damping_value=2.5 or tag=FT-200")
          ->required();
      command.add_flag("--yes", options->yes,
                       "confirm a write that changes how the device is reached (a polling address other than 0)");
      add_language_option(command, options->language, "language of labels, values, units and the host's words");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      add_audit_options(command, options->audit);
      return [&globals, options] { return write_variables(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
