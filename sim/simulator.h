// The simulated device as the tools use it: its own session with the component (so its definitions follow
// the device's own values), or one shared with other devices (sim/shared_component.h), a clock, and the
// device.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "sim/device.h"
#include "sim/shared_component.h"

namespace sim {

class Simulator {
 public:
  // Loads the component from `component_folder` for the device. It keeps a session of its own, which may
  // live beside the host's in one process (objects go to the session whose request is running).
  explicit Simulator(const std::filesystem::path& component_folder, std::unique_ptr<Clock> clock = nullptr);
  // A device of its own values on a session shared with others; `component` outlives it.
  explicit Simulator(SharedComponent& component, std::unique_ptr<Clock> clock = nullptr);
  ~Simulator();

  Device& device() { return *device_; }
  Clock& clock() { return *clock_; }

  // The device options of the tools: `NAME=VALUE` (value forms of the command line), `COMMAND=RC[,RC...]`,
  // `COMMAND`. Throw std::invalid_argument with a message for a malformed option.
  void apply_set(const std::string& assignment);
  void apply_reply(const std::string& option);
  void apply_silent(const std::string& option);
  // `ANSWERS`: the device answers that many more requests, then none.
  void apply_silent_after(const std::string& option);
  // `COMMAND=keep`: COMMAND answers success and keeps the device's values; `COMMAND=short`: its reply
  // lacks its last data byte.
  void apply_fault(const std::string& option);
  // `COMMAND=MILLISECONDS`: answers to COMMAND come that much later.
  void apply_delay(const std::string& option);
  // `NAME=BITS` (BITS decimal or 0x hexadecimal): those bits of the status byte NAME are on from now on.
  void apply_status(const std::string& option);
  // `NAME=BITS`: those bits of the status byte NAME are off again, forced or set before.
  void apply_status_clear(const std::string& option);
  // `NAME=VALUE` as a host's write: refused while the device is write protected, the values measured in a
  // unit converted when the unit changes, and the configuration-changed bit set.
  void apply_write(const std::string& assignment);

 private:
  // The checked value of `NAME=VALUE`: one the device holds itself and its type carries.
  std::pair<WText, Variant> device_value(const std::string& assignment);
  std::pair<WText, std::uint8_t> status_bits(const std::string& option);

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<qirhart::Session> session_;  // nothing on a shared session
  std::unique_ptr<hart::ValueStore> own_values_;
  hart::ValueStore* values_ = nullptr;  // the session's or its own
  std::unique_ptr<hart::Definitions> definitions_;
  std::unique_ptr<Device> device_;
};

}  // namespace sim
