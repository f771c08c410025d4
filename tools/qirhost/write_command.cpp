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
#include "tools/qirhost/interruption.h"
#include "tools/qirhost/value_display.h"
#include "tools/qirhost/variable_access.h"

namespace qirhost {
namespace {

// HART's warning that the device took a value of its own near the one asked.
constexpr int kSetToNearest = 8;

struct WriteOptions {
  std::vector<std::string> assignments;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  bool yes = false;
  AuditOptions audit;
};

struct Assignment {
  std::wstring name;
  host::Variant value;  // as the device keeps it
  Route route;
};

struct Group {
  Route route;
  std::map<std::wstring, host::Variant> values;
};

std::vector<Assignment> parse_assignments(DeviceSession& device, VariableAccess& access,
                                          const std::vector<std::string>& typed) {
  std::vector<Assignment> parsed;
  for (const auto& assignment : typed) {
    auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw UsageError("malformed " + assignment + " (VAR=VALUE)");
    const std::string name = assignment.substr(0, equals);
    const std::wstring wide_name = qirhart::wide(name);
    if (!device.host().item(wide_name, host::kVariableRef)) {
      throw UsageError("the component has no variable named " + name);
    }
    // Whether it is writable, and what it accepts, as the device's own values decide it.
    read_deciding_values(device, access, wide_name);
    auto def = device.definitions().variable(wide_name, device.values());
    if (!def) throw UsageError("the component does not describe " + name);
    if (!def->writable) throw UsageError(name + " is read only");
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
                       const std::vector<Assignment>& assignments) {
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
      "not written: " +
      hart::value_refusal(*def, refused->value, display.unit(refused->name, device.values())).value_or(""));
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

std::vector<Group> group_by_route(const std::vector<Assignment>& assignments) {
  std::vector<Group> groups;
  for (const auto& a : assignments) {
    auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return g.route.command == a.route.command && host::equal_values(g.route.index, a.route.index) &&
             g.route.index_variable == a.route.index_variable;
    });
    if (same == groups.end()) same = groups.insert(groups.end(), Group{a.route, {}});
    same->values[a.name] = a.value;
  }
  return groups;
}

// A unit goes to the device before the values given in it: the device converts what it holds into a new
// unit, so a range written first would be converted away from what the engineer typed.
std::vector<Group> in_write_order(std::vector<Group> groups, ValueDisplay& display) {
  std::set<std::wstring> units;
  for (const auto& group : groups)
    for (const auto& entry : group.values)
      if (auto unit = display.unit_variable(entry.first)) units.insert(*unit);
  std::stable_partition(groups.begin(), groups.end(), [&](const Group& group) {
    return std::any_of(group.values.begin(), group.values.end(),
                       [&](const auto& entry) { return units.count(entry.first) != 0; });
  });
  return groups;
}

// Whether the device holds what was asked, in the precision the value travels in (a float written as 0.01
// comes back as 0.0099999998; a text comes back padded to its field).
bool confirmed(const hart::VariableDef& def, const host::Variant& asked, const host::Variant& held) {
  if (host::is_empty(held)) return false;
  if (def.type.kind == hart::TypeKind::Float && host::is_number(asked) && host::is_number(held))
    return static_cast<float>(host::to_double(asked)) == static_cast<float>(host::to_double(held));
  const auto* asked_text = std::get_if<host::WText>(&asked);
  const auto* held_text = std::get_if<host::WText>(&held);
  if (asked_text && held_text) {
    auto trimmed = [](host::WText t) {
      while (!t.empty() && t.back() == L' ') t.pop_back();
      return t;
    };
    return trimmed(*asked_text) == trimmed(*held_text);
  }
  return host::equal_values(asked, held);
}

// Writes the groups, then reads every written variable back in the order of the command line and reports
// what the device confirmed.
class Writer {
 public:
  Writer(DeviceSession& device, VariableAccess& access, ValueDisplay& display, audit::AuditTrail* trail)
      : device_(device), access_(access), display_(display), trail_(trail) {}

  // What the device held before the write, as the trail keeps it: read now when the host does not hold it.
  void note_before(const std::vector<Assignment>& assignments) {
    if (!trail_) return;
    std::string ignored;
    if (!device_.values().contains(L"tag")) reread(L"tag", ignored);
    for (const auto& a : assignments) {
      if (!device_.values().contains(a.name) && !reread(a.name, ignored)) continue;
      read_unit(a.name);
      before_[a.name] = display_.text(a.name, device_.values().get(a.name));
    }
    device_identity_ = audit_device(device_.values());
  }

  int status() const { return status_; }

  void write(const Group& group) {
    const std::string command = "command " + std::to_string(group.route.command);
    int code = 0;
    try {
      for (const auto& entry : group.values) about_to_send(entry.first, group.route.command);
    } catch (const audit::AuditError& error) {
      for (const auto& entry : group.values) {
        fail(qirhart::utf8(entry.first) + " not written: " + error.what());
        settled_.insert(entry.first);
      }
      return;
    }
    try {
      code = access_.write(group.route, group.values).outcome.response_code;
    } catch (const DeviceRefusal& refusal) {
      status_ = kExitFailure;
      if (refusal.kind() != DeviceRefusal::Kind::kNoAnswer)
        for (const auto& entry : group.values) sent_[entry.first].response_code = refusal.code();
      if (refusal.kind() == DeviceRefusal::Kind::kRefused) {
        for (const auto& [name, value] : group.values) {
          fail("not written: " + named(name, value) + " refused: " + refusal.what());
          settled_.insert(name);
          keep(name, "", "refused");
        }
      } else {
        unknown_outcome(group, refusal.kind() == DeviceRefusal::Kind::kNoAnswer ? "no answer to " + command
                                                                                : std::string(refusal.what()));
      }
      return;
    }
    if (code != 0) {
      std::string text = access_.response_text(group.route.command, code);
      std::cerr << "qirhost: " << command << " answered " << code << (text.empty() ? "" : " \"" + text + "\"") << "\n";
    }
    for (const auto& entry : group.values) sent_[entry.first].response_code = code;
    if (code == kSetToNearest)
      for (const auto& entry : group.values) set_to_nearest_.insert(entry.first);
  }

  void read_back(const Assignment& assignment) {
    const std::wstring& name = assignment.name;
    if (settled_.count(name)) return;
    std::string why;
    // A variable no command reads is as the write's reply echoed it.
    if (!reread(name, why) && why != kNotReadable) {
      keep(name, "", "unconfirmed");
      return fail(qirhart::utf8(name) + " not read back: " + why);
    }
    read_unit(name);
    std::cout << ValueDisplay::line(display_.show(name)) << "\n";
    const host::Variant held = device_.values().get(name);
    const std::string held_text = display_.text(name, held);
    if (set_to_nearest_.count(name)) {
      keep(name, held_text, "set to nearest");
      std::cerr << "qirhost: warning: the device set " << qirhart::utf8(name) << " to " << held_text
                << ", the nearest value it takes (asked " << display_.text(name, assignment.value) << ")\n";
      return;
    }
    auto def = device_.definitions().variable(name, device_.values());
    if (def && !confirmed(*def, assignment.value, held)) {
      keep(name, held_text, "unconfirmed");
      fail(qirhart::utf8(name) + " unconfirmed: asked " + display_.text(name, assignment.value) +
           ", the device holds " + held_text);
      return;
    }
    keep(name, held_text, "confirmed");
  }

 private:
  static constexpr const char* kNotReadable = "no command reads it";

  std::string named(const std::wstring& name, const host::Variant& value) {
    return qirhart::utf8(name) + " " + display_.text(name, value);
  }

  void fail(const std::string& message) {
    std::cerr << "qirhost: " << message << "\n";
    status_ = kExitFailure;
  }

  // A value is in the trail before it goes on the line, so that a write ended at once still leaves its
  // record ("not read back"); a trail that cannot keep it stops the write there (AuditError).
  void about_to_send(const std::wstring& name, int command) {
    if (!trail_) return;
    audit::Entry& entry = sent_[name];
    entry.source = "write";
    entry.device = device_identity_;
    entry.variable = qirhart::utf8(name);
    if (auto before = before_.find(name); before != before_.end()) entry.before = before->second;
    entry.command = command;
    entry.outcome = "not read back";
    entry.id = trail_->record(entry);
  }

  // What became of a value sent: `after` is what a read found the device to hold afterwards ("" when none did).
  void keep(const std::wstring& name, const std::string& after, const std::string& outcome) {
    if (!trail_) return;
    audit::Entry& entry = sent_[name];
    entry.after = after;
    entry.outcome = outcome;
    try {
      trail_->settle(entry);
    } catch (const audit::AuditError& error) {
      fail(std::string(error.what()) + ": " + entry.variable + " " + outcome + " but not recorded");
    }
  }

  // Reads the variable; false (with the reason) when the device does not give it.
  bool reread(const std::wstring& name, std::string& why) {
    try {
      access_.read(name);
      return true;
    } catch (const DeviceRefusal& refusal) {
      why = refusal.what();
    } catch (const UsageError&) {
      why = kNotReadable;
    }
    return false;
  }

  // The unit a value is shown in comes from the device too.
  void read_unit(const std::wstring& name) {
    auto unit = display_.unit_variable(name);
    if (!unit || device_.values().contains(*unit)) return;
    std::string ignored;
    reread(*unit, ignored);  // without it, the value is shown without its unit
  }

  // No answer, or one the host cannot use: the device may or may not have taken the values.
  void unknown_outcome(const Group& group, const std::string& what_happened) {
    for (const auto& [name, value] : group.values) {
      settled_.insert(name);
      std::string why;
      device_.values().erase(name);  // the value sent is not known to be the device's
      if (reread(name, why)) {
        read_unit(name);
        const std::string held = display_.text(name, device_.values().get(name));
        keep(name, held, "unknown");
        fail(what_happened + "; the device now holds " + qirhart::utf8(name) + " " + held);
      } else {
        keep(name, "", "unknown");
        fail(what_happened + "; whether the device holds " + named(name, value) + " is unknown (" + why + ")");
      }
    }
  }

  DeviceSession& device_;
  VariableAccess& access_;
  ValueDisplay& display_;
  std::set<std::wstring> settled_;         // refused, or of unknown outcome: not read back as written
  std::set<std::wstring> set_to_nearest_;  // the device answered that it took a value of its own
  int status_ = 0;

  // For the audit trail: each value sent, as recorded when it went out.
  audit::AuditTrail* trail_;
  audit::Device device_identity_;
  std::map<std::wstring, std::string> before_;
  std::map<std::wstring, audit::Entry> sent_;
};

int write_variables(const GlobalOptions& globals, const WriteOptions& options) {
  // A trail that cannot be kept stops the write before anything goes on the line.
  const auto trail = open_audit(options.audit);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  VariableAccess access(device);
  ValueDisplay display(device);

  // Every assignment checked before anything is written: all are written or none.
  const auto assignments = parse_assignments(device, access, options.assignments);
  check_assignments(device, access, display, assignments);
  confirm_polling_address(assignments, options.yes);

  // Interrupted, the write stops after the exchange on the line; what was written is read back and shown.
  Interruption& interruption = Interruption::instance();
  interruption.arm();
  interruption.set_notes("qirhost: stopping: the exchange on the line finishes, then what was written is read back",
                         "qirhost: ended at once: some values may have been written without being read back");
  Writer writer(device, access, display, trail.get());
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
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      add_audit_options(command, options->audit);
      return [&globals, options] { return write_variables(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
