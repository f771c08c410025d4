// The device's engineering units: how many litres a volume unit and a flow unit per second stand for.
#pragma once

#include <optional>

namespace sim {

// Gallons per barrel by the barrel code of the device (0 US 31.0, 1 US 31.5, 2 US 42.0, 3 US 55.0,
// 4 imperial 36.0, 5 imperial 42.0), in litres.
double litres_per_barrel(int barrel_code);

// Litres per second of one unit of the flow unit code; nothing for a code that is no flow unit.
std::optional<double> flow_unit_litres_per_second(int code, int barrel_code);
// Litres of one unit of the volume unit code; nothing for a code that is no volume unit.
std::optional<double> volume_unit_litres(int code, int barrel_code);

}  // namespace sim
