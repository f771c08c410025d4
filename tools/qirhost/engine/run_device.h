// The device a method runs against: the simulated device in this process (the default), or a device
// behind a link, with the host's channel to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hart/hart_channel.h"
#include "hart/hart_ip_link.h"
#include "hart/pcap.h"
#include "qirhart/session_definitions.h"
#include "sim/simulator.h"
#include "tools/qirhost/engine/host_options.h"

namespace qirhost {

struct DeviceOptions {
  std::string device = "sim";  // "sim", "hart-ip://HOST:PORT", "hart-ip+udp://HOST:PORT", "serial:/dev/ttyUSB0"
  int address = 0;             // --address: the polling address command 0 goes to
  std::vector<std::string> sim_settings;  // --sim-set NAME=VALUE
  std::vector<std::string> sim_status;    // --sim-status NAME=BITS
  std::vector<std::string> sim_replies;   // --sim-reply COMMAND=RC[,RC...]
  std::vector<std::string> sim_silent;    // --sim-silent COMMAND
  std::vector<std::string> sim_faults;    // --sim-fault COMMAND=keep|short
  std::string sim_silent_after;           // --sim-silent-after ANSWERS
  // No option: a command that steps through time itself (a trend of a set duration) lets the simulated
  // device's time pass only when it says so, without waiting on the wall clock.
  bool time_by_caller = false;

  bool has_sim_options() const {
    return !sim_settings.empty() || !sim_status.empty() || !sim_replies.empty() || !sim_silent.empty() ||
           !sim_faults.empty() || !sim_silent_after.empty();
  }
  // How the channel addresses the device.
  hart::ChannelOptions channel() const {
    hart::ChannelOptions options;
    options.polling_address = static_cast<std::uint8_t>(address);
    return options;
  }
};

// The simulated device's own values and forced status bits (--sim-set, --sim-status), then, separately,
// its faults (--sim-reply, --sim-silent and the delays): a method run arms the faults after its upload.
// Throw BadInput for a malformed option.
void set_up_simulated_values(sim::Simulator& simulator, const DeviceOptions& options);
void arm_simulated_faults(sim::Simulator& simulator, const DeviceOptions& options,
                          const std::vector<std::string>& delays = {});

class DeviceConnection {
 public:
  virtual ~DeviceConnection() = default;
  // `--pcap FILE`: what the link carries goes to FILE from the attach on. Throws BadInput for a file
  // that cannot be written.
  void capture_to(const std::string& file);
  // Builds the host's channel on the host's session (its command definitions).
  virtual void attach(qirhart::Session& host) = 0;
  hart::HartChannel& channel() { return *channel_; }
  hart::Definitions& definitions() { return *definitions_; }
  virtual std::string describe() const = 0;
  // The injected faults take effect from now on (after the upload, so that they meet the method).
  virtual void arm_faults() {}
  // A scripted delay: the simulated device lives through it at once. False for a device on the wall clock
  // (any real device): the host must then wait the time out.
  virtual bool let_time_pass(int /*seconds*/) { return false; }

 protected:
  // `ip`: the HART-IP link under `link`, whose sessions a capture records as they are.
  void attach_link(qirhart::Session& host, hart::Link& link, const hart::ChannelOptions& options,
                   hart::HartIpLink* ip = nullptr);

 private:
  std::unique_ptr<hart::PcapWriter> pcap_;
  std::unique_ptr<hart::HartIpCapture> ip_capture_;
  std::unique_ptr<hart::CaptureLink> capture_link_;
  std::unique_ptr<qirhart::SessionDefinitions> definitions_;
  std::unique_ptr<hart::Codec> codec_;
  std::unique_ptr<hart::HartChannel> channel_;
};

// The link `--device` names, for any device but "sim". Throws BadInput for a text of no known form (exit
// status 2) and std::runtime_error for a link that cannot be opened (exit status 1: the device's side).
std::unique_ptr<hart::Link> open_link(const std::string& device, Notices& notices);

// `scripted`: the simulated device keeps time by the script's delays instead of the wall clock. The whole run
// is one session of the link: a session the device loses is reported, not replaced.
// Throws BadInput for a malformed option or simulated-device options with another device, and
// std::runtime_error for a link that cannot be opened.
std::unique_ptr<DeviceConnection> connect_device(const HostOptions& globals, const DeviceOptions& options,
                                                 bool scripted);

}  // namespace qirhost
