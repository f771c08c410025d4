// qirhost identify: whose device is on the line, for any HART device: its identity from command 0 and its
// tag, descriptor and date from command 13 (both universal), a HART 7 device's long tag (command 20), and
// whether this component describes it.
#include <cstdio>
#include <iostream>

#include "hart/long_tag.h"
#include "hart/universal_commands.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/device_session.h"

namespace qirhost {
namespace {

// Opens a session that accepts any device, prints the identity it already holds, then sends the
// further requests one after another on the same link. Answers to command 13 are read back by name
// from the session's value store, so the send has to come before the lookups. Results go to
// standard output and missing answers to standard error; only a missing answer to command 13
// changes the exit status.
struct IdentifyOptions {
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

// A value that is absent or holds something other than text comes back as empty text, so its line
// is still printed, with nothing after the colon.
std::string text_value(const hart::ValueStore& values, const wchar_t* name) {
  const host::Variant value = values.get(name);
  return std::holds_alternative<host::WText>(value) ? qirhart::utf8(std::get<host::WText>(value)) : "";
}

int identify(const HostOptions& globals, const IdentifyOptions& options) {
  DeviceSession device(globals, options.device, options.pcap, options.delays, Accepted::kAnyDevice);
  const hart::DeviceIdentity& identity = device.identity();
  auto& values = device.values();
  char id[16];
  // Six digits are the least, padded with zeros: id 1234 prints as 0x0004D2. Even a full 32-bit
  // value needs 11 bytes with its terminator, so the buffer holds it.
  std::snprintf(id, sizeof id, "0x%06X", static_cast<unsigned>(identity.device_id));

  std::cout << "device: " << device.describe() << "\n"
            << "identity: " << identity_text(identity, device.definitions(), values, device.language()) << "\n"
            << "device id: " << identity.device_id << " (" << id << ")\n"
            << "universal revision: " << identity.universal_revision << "\n"
            << "device revision: " << identity.device_revision << "\n"
            << "software revision: " << identity.software_revision << "\n";
  // The answer's fields arrive in values, which is why the three texts are read only once the
  // device has answered.
  const bool tagged = device.channel().send(hart::kReadTagDescriptorDate, values).answered;
  if (tagged) {
    std::cout << "tag: " << text_value(values, L"tag") << "\n"
              << "descriptor: " << text_value(values, L"descriptor") << "\n"
              << "date: " << text_value(values, L"date") << "\n";
  } else {
    std::cerr << "qirhost: the device did not answer command 13 (tag, descriptor, date)\n";
  }
  // Older devices are not asked, so they get no note about a missing long tag. A HART 7 device
  // that fails here gets a note with the reason, and the exit status stays as it was.
  if (identity.is_hart7()) {
    const hart::LongTag long_tag = hart::read_long_tag(device.link(), device.channel().address());
    if (long_tag.text) {
      std::cout << "long tag: " << *long_tag.text << "\n";
    } else {
      std::cerr << "qirhost: no long tag from the device (command 20): " << long_tag.why << "\n";
    }
  }
  const bool ours = described_by_component(identity, device.definitions(), values);
  std::cout << "described by this component: " << (ours ? "yes" : "no") << "\n";
  // A device this component does not describe is still a success: "no" is an answer, not a
  // failure.
  return tagged ? 0 : kExitFailure;
}

const SubcommandRegistrar identify_registrar(
    "identify", "show whose device is on the line (any HART device) and whether this component describes it",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<IdentifyOptions>();
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return identify(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
