/*
 * Connects a method run to its device. connect_device picks the simulator or a link from the
 * `--device` text; attach then builds the definitions, the codec and the channel on the host's
 * session, and channel() and definitions() may be called only after it. Bad simulator settings and
 * links that cannot be opened surface as UsageError.
 */
#include "tools/qirhost/run_device.h"

#include <stdexcept>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "sim/simulator.h"

namespace qirhost {

void add_device_options(CLI::App& command, DeviceOptions& options) {
  command.add_option("--device", options.device, "sim (default), hart-ip://HOST:PORT or serial:/dev/TTY");
  add_repeatable_option(command, "--sim-set", options.sim_settings, "NAME=VALUE: a value of the simulated device");
  add_repeatable_option(command, "--sim-reply", options.sim_replies,
                        "COMMAND=RC[,RC...]: the next sends of COMMAND answer with these response codes");
  add_repeatable_option(command, "--sim-silent", options.sim_silent,
                        "COMMAND: the simulated device does not answer it");
}

void DeviceConnection::attach_link(qirhart::Session& host, hart::Link& link) {
  // The order matters: the codec is built on the definitions and the channel on the codec. The
  // members are declared in the same order, so they are destroyed in reverse.
  definitions_ = std::make_unique<qirhart::SessionDefinitions>(host);
  codec_ = std::make_unique<hart::Codec>(*definitions_);
  channel_ = std::make_unique<hart::HartChannel>(*codec_, link);
}

namespace {

class SimulatedDevice final : public DeviceConnection {
 public:
  SimulatedDevice(const GlobalOptions& globals, const DeviceOptions& options, bool scripted) : options_(options) {
    std::unique_ptr<sim::Clock> clock;
    if (scripted) {
      auto manual = std::make_unique<sim::ManualClock>();
      // The simulator takes ownership of the clock below; this plain pointer stays behind so that
      // let_time_pass can move the time on.
      clock_ = manual.get();
      clock = std::move(manual);
    }
    simulator_ = std::make_unique<sim::Simulator>(globals.component_folder, std::move(clock));
    try {
      for (const auto& setting : options.sim_settings) simulator_->apply_set(setting);
    } catch (const std::invalid_argument& error) {
      throw UsageError(error.what());
    }
    link_ = std::make_unique<hart::InProcessLink>(simulator_->device());
  }

  void attach(qirhart::Session& host) override { attach_link(host, *link_); }
  std::string describe() const override { return link_->describe(); }

  void arm_faults() override {
    // The replies and silences are applied here and not in the constructor, so that the upload
    // before this call does not meet them.
    try {
      for (const auto& reply : options_.sim_replies) simulator_->apply_reply(reply);
      for (const auto& silent : options_.sim_silent) simulator_->apply_silent(silent);
    } catch (const std::invalid_argument& error) {
      throw UsageError(error.what());
    }
  }

  bool let_time_pass(int seconds) override {
    // Without a manual clock the caller has to wait. With one, a delay of 5 seconds advances the
    // clock by 5 and returns at once; zero or less leaves the clock alone but still counts as
    // passed.
    if (!clock_) return false;
    if (seconds > 0) clock_->advance(sim::Seconds(seconds));
    return true;
  }

 private:
  // A copy, because arm_faults() reads the replies and silences long after construction.
  DeviceOptions options_;
  sim::ManualClock* clock_ = nullptr;
  std::unique_ptr<sim::Simulator> simulator_;
  // Declared after the simulator whose device it was built on, so it is destroyed first.
  std::unique_ptr<hart::Link> link_;
};

class LinkedDevice final : public DeviceConnection {
 public:
  explicit LinkedDevice(std::unique_ptr<hart::Link> link) : link_(std::move(link)) {}
  void attach(qirhart::Session& host) override { attach_link(host, *link_); }
  std::string describe() const override { return link_->describe(); }

 private:
  std::unique_ptr<hart::Link> link_;
};

}  // namespace

std::unique_ptr<DeviceConnection> connect_device(const GlobalOptions& globals, const DeviceOptions& options,
                                                 bool scripted) {
  if (options.device == "sim") return std::make_unique<SimulatedDevice>(globals, options, scripted);
  // Past this point the device is not the simulator, so simulator options are refused before a
  // link is opened.
  if (!options.sim_settings.empty() || !options.sim_replies.empty() || !options.sim_silent.empty()) {
    throw UsageError("--sim-set, --sim-reply and --sim-silent are for the simulated device only");
  }
  try {
    // Each parser is tried in turn; text that neither recognises falls through to the "unknown
    // device" error.
    if (auto ip = hart::parse_hart_ip_url(options.device)) {
      return std::make_unique<LinkedDevice>(std::make_unique<hart::HartIpLink>(*ip));
    }
    if (auto serial = hart::parse_serial_url(options.device)) {
      return std::make_unique<LinkedDevice>(std::make_unique<hart::SerialLink>(*serial));
    }
  } catch (const std::runtime_error& error) {
    throw UsageError(error.what());
  }
  throw UsageError("unknown device " + options.device + " (sim, hart-ip://HOST:PORT or serial:/dev/TTY)");
}

}  // namespace qirhost
