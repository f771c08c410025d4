/*
 * Applies the simulator settings given as options and opens the link to a real device from its
 * address. Text that cannot be used ends in BadInput, so callers see one kind of error for wrong
 * input.
 */
#include "tools/qirhost/engine/device_options.h"

#include <stdexcept>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "sim/simulator.h"

namespace qirhost {

void set_up_simulated_values(sim::Simulator& simulator, const DeviceOptions& options) {
  try {
    for (const auto& setting : options.sim_settings) simulator.apply_set(setting);
    for (const auto& status : options.sim_status) simulator.apply_status(status);
  } catch (const std::invalid_argument& error) {
    // Entries ahead of the rejected one have already been applied by then.
    throw BadInput(error.what());
  }
}

void arm_simulated_faults(sim::Simulator& simulator, const DeviceOptions& options,
                          const std::vector<std::string>& delays) {
  try {
    for (const auto& reply : options.sim_replies) simulator.apply_reply(reply);
    for (const auto& silent : options.sim_silent) simulator.apply_silent(silent);
    for (const auto& fault : options.sim_faults) simulator.apply_fault(fault);
    // This option is a single text and not a list; empty means it was not given.
    if (!options.sim_silent_after.empty()) simulator.apply_silent_after(options.sim_silent_after);
    for (const auto& delay : delays) simulator.apply_delay(delay);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }
}

std::unique_ptr<hart::Link> open_link(const std::string& device, Notices& notices) {
  if (auto ip = hart::parse_hart_ip_url(device)) {
    auto link = std::make_unique<hart::HartIpLink>(*ip);
    // The handler keeps a reference to `notices`, which must therefore outlive the returned link.
    link->set_notice([&notices](const std::string& text) { notices.notice(text); });
    return link;
  }
  if (auto serial = hart::parse_serial_url(device)) return std::make_unique<hart::SerialLink>(*serial);
  throw BadInput("unknown device " + device +
                   " (sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY)");
}

}  // namespace qirhost
