// How the devices of a simulated plant differ, by their number (1 to N), so that whoever watches the plant
// knows which is which (docs/plant_simulation.md):
//   tag FT-0001 to FT-N (four digits at least), device id 0x100000 + number (command 0's three bytes);
//   a flow that runs 7 s × number ahead of the factory's and (0.6 + 0.05 × (number mod 17)) times as large;
//   number mod 50 = 2: a Failure (xmtr_specific_status_2 0x20, empty pipe);
//   number mod 50 = 3: Maintenance required (xmtr_specific_status_0 0x10, coil current zero);
//   number 4: the loop current fixed at 12 mA (on a port of its own; on a multidrop loop it stays at 4 mA);
//   number 5: write protected (customer code 1234, no code entered);
//   number 6: another configuration (flow in L/min, range 0 to 500 L/min, damping 4 s);
//   every other device as it leaves the factory.
#pragma once

#include <cstdint>
#include <string>

#include "sim/simulator.h"

namespace sim {

std::string plant_tag(int number);
std::uint32_t plant_device_id(int number);
// The device's tag now, without the spaces a packed tag is padded with.
std::string plant_tag_of(Device& device);
// Gives the simulated device the identity and state of plant device `number` at `polling_address`.
void make_plant_device(Simulator& device, int number, int polling_address);

}  // namespace sim
