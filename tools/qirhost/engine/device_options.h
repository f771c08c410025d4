// Which device a job talks to (`--device`, `--address`) and the simulated device's own settings and injected
// faults; the link a device other than the simulated one is reached through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hart/hart_channel.h"
#include "hart/link.h"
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
  // No option: a link the caller opened and keeps (the monitor's, which shares one line among its polls and
  // uploads), used instead of opening `device`; it must outlive the session.
  hart::Link* link = nullptr;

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

// The link `--device` names, for any device but "sim". Throws BadInput for a text of no known form (exit
// status 2) and std::runtime_error for a link that cannot be opened (exit status 1: the device's side).
std::unique_ptr<hart::Link> open_link(const std::string& device, Notices& notices);

}  // namespace qirhost
