/*
 * Turns the device's unit codes into factors: a value times its factor is in litres, or in litres
 * per second for a flow. For example 10 m3/h is 10 * 1000 / 3600, about 2.78 L/s. Barrel units
 * take their size from litres_per_barrel; the other units ignore the barrel code. An unknown unit
 * code gives nothing, while an unknown barrel code still gives a size.
 */
#include "sim/units.h"

namespace sim {

namespace {
constexpr double kUsGallon = 3.785411784;
constexpr double kImperialGallon = 4.54609;
constexpr double kCubicFoot = 28.316846592;
}  // namespace

double litres_per_barrel(int barrel_code) {
  switch (barrel_code) {
    case 0: return 31.0 * kUsGallon;
    case 1: return 31.5 * kUsGallon;
    case 3: return 55.0 * kUsGallon;
    case 4: return 36.0 * kImperialGallon;
    case 5: return 42.0 * kImperialGallon;
    // Serves code 2 and every code not listed: 42 * 3.785411784 is about 158.99 L.
    default: return 42.0 * kUsGallon;
  }
}

std::optional<double> flow_unit_litres_per_second(int code, int barrel_code) {
  // Worked out for every code, though only 133, 134 and 135 use it.
  const double barrel = litres_per_barrel(barrel_code);
  switch (code) {
    case 24: return 1.0;                        // L/s
    // The divisors 60, 3600 and 86400 bring minutes, hours and days to seconds.
    case 17: return 1.0 / 60;                   // L/min
    case 138: return 1.0 / 3600;                // L/h
    case 241: return 100.0 / 60;                // hl/min
    case 242: return 100.0 / 3600;              // hl/h
    case 28: return 1000.0;                     // m3/s
    case 131: return 1000.0 / 60;               // m3/min
    case 19: return 1000.0 / 3600;              // m3/h
    case 16: return kUsGallon / 60;             // gal/min
    case 136: return kUsGallon / 3600;          // gal/h
    case 235: return kUsGallon / 86400;         // gal/d
    case 23: return 1.0e6 * kUsGallon / 86400;  // Mgal/d
    case 133: return barrel / 60;               // bbl/min
    case 134: return barrel / 3600;             // bbl/h
    case 135: return barrel / 86400;            // bbl/d
    case 26: return kCubicFoot;                 // ft3/s
    case 243: return 0.001 / 60;                // cc/min
    default: return std::nullopt;
  }
}

std::optional<double> volume_unit_litres(int code, int barrel_code) {
  switch (code) {
    case 41: return 1.0;        // L
    case 236: return 100.0;     // hL
    case 43: return 1000.0;     // m3
    case 40: return kUsGallon;  // gal
    case 46: return litres_per_barrel(barrel_code);
    case 244: return 1000.0 * kUsGallon;  // 1000 gal
    case 112: return kCubicFoot;          // ft3
    default: return std::nullopt;
  }
}

}  // namespace sim
