// The device a method runs against: the simulated device in this process (the default), or a device
// behind a link, with the host's channel to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hart/hart_channel.h"
#include "qirhart/session_definitions.h"
#include "tools/qirhost/subcommands.h"

namespace qirhost {

struct DeviceOptions {
  std::string device = "sim";             // "sim", "hart-ip://HOST:PORT", "serial:/dev/ttyUSB0"
  std::vector<std::string> sim_settings;  // --sim-set NAME=VALUE
  std::vector<std::string> sim_replies;   // --sim-reply COMMAND=RC[,RC...]
  std::vector<std::string> sim_silent;    // --sim-silent COMMAND
};

void add_device_options(CLI::App& command, DeviceOptions& options);

class DeviceConnection {
 public:
  virtual ~DeviceConnection() = default;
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
  void attach_link(qirhart::Session& host, hart::Link& link);

 private:
  std::unique_ptr<qirhart::SessionDefinitions> definitions_;
  std::unique_ptr<hart::Codec> codec_;
  std::unique_ptr<hart::HartChannel> channel_;
};

// `scripted`: the simulated device keeps time by the script's delays instead of the wall clock.
// Throws UsageError for a malformed option, simulated-device options with another device, or a link that
// cannot be opened.
std::unique_ptr<DeviceConnection> connect_device(const GlobalOptions& globals, const DeviceOptions& options,
                                                 bool scripted);

}  // namespace qirhost
