// qirhost write VAR=VALUE...: checks every value against what the component says of its variable, then
// writes them through the commands that carry them (values that travel together go in one command), reads
// each back and reports only what the device confirmed, beside what it held before.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/write_job.h"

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

// A device taken off polling address 0 parks its loop current at 4 mA (multidrop) and answers only at its
// new address: an engineer confirms that at the terminal, a script with --yes.
void confirm_polling_address(const std::optional<ReachingChange>& change, bool yes) {
  if (!change) return;
  std::cerr << "qirhost: " << change->message << "\n";
  if (yes) return;
  if (!isatty(STDIN_FILENO))
    throw BadInput("polling_address=" + change->address + " not written: confirm it with --yes");
  std::cerr << "Write polling_address " << change->address << "? [y/N] " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  if (answer != "y" && answer != "Y" && answer != "yes") throw BadInput("polling_address not written");
}

int write_variables(const HostOptions& globals, const WriteOptions& options) {
  check_language(options.language);
  // A trail that cannot be kept stops the write before anything goes on the line.
  const auto trail = open_audit(options.audit);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  WriteJob job(device, {.trail = trail.get(), .reason = options.audit.reason, .language = options.language});

  // Every assignment checked before anything is written: all are written or none.
  std::vector<TypedValue> typed;
  for (const auto& assignment : options.assignments) typed.push_back(split_assignment(assignment, options.language));
  job.check(typed);
  confirm_polling_address(job.reaching(), options.yes);
  for (const auto& warning : job.warnings()) globals.told().notice("warning: " + warning);

  // Interrupted, the write stops after the exchange on the line; what was written is read back and shown.
  Interruption& interruption = Interruption::instance();
  interruption.arm();
  return job.write({.stop = &interruption, .notices = &globals.told(), .before_and_after = true}).status;
}

const SubcommandRegistrar write_registrar(
    "write", "write device variables through the commands that carry them, and read them back",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<WriteOptions>();
      command
          .add_option("VAR=VALUE", options->assignments,
                      "by name or label: flow_damping_value=2.5, tag=FT-200, flow_units=m3/h, \"PV Damp\"=2.5")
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
