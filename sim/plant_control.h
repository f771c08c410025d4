// The control interface of a simulated plant: changes injected while it serves (docs/plant_simulation.md).
// It listens on a Unix socket (created owner-only) or on TCP on a loopback address, on the plant's loop.
// Each request is one JSON object on a line, each answer one JSON object on a line:
//   {"op": "list"}                                            the devices, their links and states
//   {"op": "set_status"|"clear_status", "device": D, "byte": "xmtr_specific_status_2", "bits": 32 | "0x20"}
//   {"op": "write", "device": D, "name": "flow_damping_value", "value": 2.5}   as a host's write would
//   {"op": "silent"|"back", "device": D}                      the device stops answering, or answers again
//   {"op": "replace", "device": D [, "device_id": N]}         another device at its link and address
//   {"op": "fix_current", "device": D, "milliamperes": 12 | null}
//   {"op": "reset_configuration_changed", "device": D}       as command 38 does
// D is the device's number (1 to N, a number or its digits) or its tag. An answer carries "ok": true and
// what was asked, or "ok": false and "error", a sentence naming what is wrong; an "id" in the request comes
// back in its answer. Nothing else can be done through it.
#pragma once

#include <memory>
#include <string>

#include "sim/plant.h"

namespace sim {

// Where the control interface listens, as --control takes it: a path (a Unix socket) or ADDRESS:PORT with
// a loopback address (TCP; port 0 takes a free one).
struct ControlAddress {
  std::string path;  // the Unix socket, or empty for TCP
  std::string address;
  std::uint16_t port = 0;
  // Throws std::invalid_argument naming what is wrong: an address that is not loopback.
  static ControlAddress parse(const std::string& text);
};

class PlantControl {
 public:
  // Listens at once; throws std::runtime_error naming what failed (a path in use, a port taken). The
  // plant's stop() ends it; it is destroyed before the plant.
  PlantControl(Plant& plant, const ControlAddress& where);
  ~PlantControl();

  // Where it listens, as --control would take it: the socket's path, or 127.0.0.1:PORT.
  std::string where() const;

  // One request line and its answer line (without the newline), as the socket carries them.
  static std::string answer(Plant& plant, const std::string& request);

  struct State;

 private:
  std::shared_ptr<State> state_;  // its waiting work holds it while the loop runs
};

}  // namespace sim
