// qirhost scan: which devices answer on the line, one polling address after the other, as a host looks
// for the devices of a multidrop loop (address_probe.h asks each address).
#include <unistd.h>

#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/address_probe.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/polling_addresses.h"

namespace qirhost {
namespace {

struct ScanOptions {
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string addresses = "0-15";
};

// One session serves every probe, so the addresses are tried strictly one after the other on the
// same line. Finding no device is not an exception: the loop runs to its end, the summary says 0
// devices, and only the exit status differs.
int scan(const HostOptions& globals, const ScanOptions& options) {
  const AddressRange range = parse_polling_addresses(options.addresses);
  DeviceSession device(globals, options.device, options.pcap, options.delays, Accepted::kNoneYet);
  const bool progress = ::isatty(STDERR_FILENO) != 0;
  int found = 0;
  // Both ends are tried, so a range from 0 to 15 makes 16 probes.
  for (int address = range.first; address <= range.last; ++address) {
    if (progress)
      std::cerr << "\rscanning address " << address << " of " << range.first << "-" << range.last << std::flush;
    const auto answer = probe_address(device, address, globals.language);
    if (!answer) continue;  // nobody at this address
    // Clears the progress text first, since on a terminal the result on standard output would
    // otherwise land on the same line.
    if (progress) std::cerr << "\r\033[K" << std::flush;
    ++found;
    // Three cases: command 13 unanswered gives the note in brackets, a tag is quoted, and an
    // answer without a tag leaves nothing after ", tag ".
    const std::string tag = !answer->tag_answered ? "(no answer to command 13)"
                            : answer->tag         ? "\"" + *answer->tag + "\""
                                                  : "";
    std::cout << address << ": " << answer->identity_text << ", device id " << answer->identity.device_id << ", tag "
              << tag << (answer->described ? ", described by this component" : ", not described by this component")
              << std::endl;
  }
  if (progress) std::cerr << "\r\033[K" << std::flush;
  // The summary goes to standard error, so standard output holds one line per device and nothing
  // else.
  std::cerr << "qirhost: " << found << (found == 1 ? " device" : " devices") << " answered on " << device.describe()
            << " at addresses " << range.first << "-" << range.last << "\n";
  return found > 0 ? 0 : kExitFailure;
}

const SubcommandRegistrar scan_registrar(
    "scan", "list every device that answers command 0 at the polling addresses (any HART device)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      // Shared because CLI11 writes into these fields when it parses, after this installer has
      // returned; the action's copy keeps them alive until it runs. globals is held by reference
      // and must outlive the action.
      auto options = std::make_shared<ScanOptions>();
      command.add_option("--addresses", options->addresses, "the polling addresses to try, N or N-M (default 0-15)");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return scan(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
