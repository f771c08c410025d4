// qirhost scan: which devices answer on the line, one polling address after the other, as a host looks
// for the devices of a multidrop loop. Each address gets command 0 once (a device that is there answers at
// once; retrying every silent address would only make the scan slow), and each device found its tag from
// command 13.
#include <unistd.h>

#include <iostream>

#include "hart/device_identity.h"
#include "hart/universal_commands.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/device_identity_check.h"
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

std::string tag_of(hart::HartChannel& channel, hart::ValueStore& values) {
  if (!channel.send(hart::kReadTagDescriptorDate, values).answered) return "(no answer to command 13)";
  const host::Variant tag = values.get(L"tag");
  return std::holds_alternative<host::WText>(tag) ? "\"" + qirhart::utf8(std::get<host::WText>(tag)) + "\"" : "";
}

int scan(const HostOptions& globals, const ScanOptions& options) {
  const AddressRange range = parse_polling_addresses(options.addresses);
  DeviceSession device(globals, options.device, options.pcap, options.delays, Accepted::kNoneYet);
  const bool progress = ::isatty(STDERR_FILENO) != 0;
  int found = 0;
  for (int address = range.first; address <= range.last; ++address) {
    if (progress)
      std::cerr << "\rscanning address " << address << " of " << range.first << "-" << range.last << std::flush;
    hart::ChannelOptions at = options.device.channel();
    at.polling_address = static_cast<std::uint8_t>(address);
    at.retries = 0;
    hart::HartChannel channel(device.codec(), device.link(), at);
    hart::ValueStore values = device.values();  // each device's answers kept apart
    std::optional<hart::DeviceIdentity> identity;
    try {
      identity = read_device_identity(channel, values, globals.language);
    } catch (const std::runtime_error&) {
      continue;  // nobody at this address
    }
    if (progress) std::cerr << "\r\033[K" << std::flush;
    ++found;
    const bool ours = described_by_component(*identity, device.definitions(), values);
    std::cout << address << ": " << identity_text(*identity, device.definitions(), values, globals.language) << ", device id "
              << identity->device_id << ", tag " << tag_of(channel, values)
              << (ours ? ", described by this component" : ", not described by this component") << std::endl;
  }
  if (progress) std::cerr << "\r\033[K" << std::flush;
  std::cerr << "qirhost: " << found << (found == 1 ? " device" : " devices") << " answered on " << device.describe()
            << " at addresses " << range.first << "-" << range.last << "\n";
  return found > 0 ? 0 : kExitFailure;
}

const SubcommandRegistrar scan_registrar(
    "scan", "list every device that answers command 0 at the polling addresses (any HART device)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ScanOptions>();
      command.add_option("--addresses", options->addresses, "the polling addresses to try, N or N-M (default 0-15)");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return scan(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
