/*
 * Opens a session with one device and ends it in order. The constructor makes a link to the
 * simulator, a HART-IP host or a serial port, adds a traffic capture if asked, and then builds the
 * host session, definitions, codec and channel, each needed by a later step. Errors in that setup
 * are reported as usage errors; the identity exchange comes last, and its errors keep their own
 * type.
 */
#include "tools/qirhost/device_session.h"

#include <stdexcept>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "tools/qirhost/device_identity_check.h"
#include "tools/qirhost/host_setup.h"

namespace qirhost {

// The parser writes into `path` later, so the caller's string must outlive the parsing.
void add_pcap_option(CLI::App& command, std::string& path) {
  command.add_option("--pcap", path, "write the session's HART traffic to FILE (pcap, as HART-IP over TCP)");
}

void add_delay_option(CLI::App& command, std::vector<std::string>& delays) {
  add_repeatable_option(command, "--sim-delay", delays,
                        "COMMAND=MS: the simulated device answers COMMAND that much later");
}

DeviceSession::DeviceSession(const GlobalOptions& globals, const DeviceOptions& device, const std::string& pcap,
                             const std::vector<std::string>& delays, Accepted accepted) {
  const bool simulated = device.device == "sim";
  // Simulator options given with a real device are refused before any link is made, rather than
  // silently ignored.
  if (!simulated && (!device.sim_settings.empty() || !device.sim_replies.empty() || !device.sim_silent.empty() ||
                     !device.sim_faults.empty() || !delays.empty())) {
    throw UsageError(
        "--sim-set, --sim-reply, --sim-silent, --sim-fault and --sim-delay are for the simulated device only");
  }
  try {
    if (simulated) {
      simulator_ = std::make_unique<sim::Simulator>(globals.component_folder);
      // The settings go in one kind after another, so the order between different options on the
      // command line has no effect; within one kind the order of the list is kept.
      for (const auto& setting : device.sim_settings) simulator_->apply_set(setting);
      for (const auto& reply : device.sim_replies) simulator_->apply_reply(reply);
      for (const auto& silent : device.sim_silent) simulator_->apply_silent(silent);
      for (const auto& fault : device.sim_faults) simulator_->apply_fault(fault);
      for (const auto& delay : delays) simulator_->apply_delay(delay);
      link_ = std::make_unique<hart::InProcessLink>(simulator_->device());
    } else if (auto ip = hart::parse_hart_ip_url(device.device)) {
      link_ = std::make_unique<hart::HartIpLink>(*ip);
    } else if (auto serial = hart::parse_serial_url(device.device)) {
      link_ = std::make_unique<hart::SerialLink>(*serial);
    } else {
      throw UsageError("unknown device " + device.device + " (sim, hart-ip://HOST:PORT or serial:/dev/TTY)");
    }
    // The link the channel will talk through. HART-IP keeps its own link, with the capture
    // attached to it; any other link is wrapped in a CaptureLink, and the channel must use the
    // wrapper for its traffic to be recorded.
    hart::Link* used = link_.get();
    if (!pcap.empty()) {
      pcap_ = std::make_unique<hart::PcapWriter>(pcap);
      if (auto* ip = dynamic_cast<hart::HartIpLink*>(link_.get())) {
        ip_capture_ = std::make_unique<hart::HartIpCapture>(*pcap_, *ip);
      } else {
        capture_link_ = std::make_unique<hart::CaptureLink>(*link_, *pcap_);
        used = capture_link_.get();
      }
    }
    host_ = open_session(globals);
    definitions_ = std::make_unique<qirhart::SessionDefinitions>(*host_);
    codec_ = std::make_unique<hart::Codec>(*definitions_);
    channel_ = std::make_unique<hart::HartChannel>(*codec_, *used);
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  } catch (const std::runtime_error& error) {
    // A UsageError thrown above also lands here; it goes on unchanged, and any other runtime error
    // becomes one with the same text.
    if (dynamic_cast<const UsageError*>(&error)) throw;
    throw UsageError(error.what());
  }
  // Whose device it is, before anything device-specific goes out (a failure here is the device's).
  identity_ = accepted == Accepted::kAnyDevice ? read_device_identity(*channel_, host_->values())
                                               : check_device_identity(*channel_, *definitions_, host_->values());
}

DeviceSession::~DeviceSession() {
  // Close the HART-IP session while the capture still records it.
  if (auto* ip = dynamic_cast<hart::HartIpLink*>(link_.get())) ip->close();
  // Built on link_ and pcap_, so it is dropped while both still exist; with HART-IP it is null and
  // nothing happens.
  capture_link_.reset();
}

}  // namespace qirhost
