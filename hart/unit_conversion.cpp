/*
 * Holds one size per unit code and converts by dividing two sizes, so no table of unit pairs is
 * needed. Sizes in gallons or barrels are stored unresolved and become litres only at lookup, when
 * the barrel kind is known. Every public conversion goes through the same lookup, which yields
 * nothing for a code of the wrong kind.
 */
#include "hart/unit_conversion.h"

#include <iterator>

namespace hart {

namespace {

// These volumes are in litres and the times in seconds, matching the base units of volume and
// flow; a table entry must be expressed in the same units.
constexpr double kUsGallon = 3.785411784;  // litres
constexpr double kImperialGallon = 4.54609;
constexpr double kCubicFoot = 28.316846592;
constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

// What a unit's size is counted in: base units, gallons or barrels of the barrel kind in force.
enum class Measure { Base, Gallons, Barrels };

// The size alone is not comparable between entries: gal/d holds 1/86400 gallons per second, which
// becomes litres only in base_units().
struct Unit {
  int code;
  UnitKind kind;
  Measure measure;
  double size;  // of one unit, in the measure
};

// Each code may appear only once across all kinds, because the search stops at the first match and
// unit_kind() derives the kind from the code alone. As an example of a size, code 241 (hl/min) is
// 100 / 60, about 1.667 L/s.
constexpr Unit kUnits[] = {
    // Flow, per second.
    {24, UnitKind::Flow, Measure::Base, 1.0},                // L/s
    {17, UnitKind::Flow, Measure::Base, 1.0 / kMinute},      // L/min
    {138, UnitKind::Flow, Measure::Base, 1.0 / kHour},       // L/h
    {241, UnitKind::Flow, Measure::Base, 100.0 / kMinute},   // hl/min
    {242, UnitKind::Flow, Measure::Base, 100.0 / kHour},     // hl/h
    {28, UnitKind::Flow, Measure::Base, 1000.0},             // Cum/s
    {131, UnitKind::Flow, Measure::Base, 1000.0 / kMinute},  // Cum/min
    {19, UnitKind::Flow, Measure::Base, 1000.0 / kHour},     // Cum/h
    {16, UnitKind::Flow, Measure::Gallons, 1.0 / kMinute},   // gal/min
    {136, UnitKind::Flow, Measure::Gallons, 1.0 / kHour},    // gal/h
    {235, UnitKind::Flow, Measure::Gallons, 1.0 / kDay},     // gal/d
    {23, UnitKind::Flow, Measure::Gallons, 1.0e6 / kDay},    // Mgal/d
    {133, UnitKind::Flow, Measure::Barrels, 1.0 / kMinute},  // bbl/min
    {134, UnitKind::Flow, Measure::Barrels, 1.0 / kHour},    // bbl/h
    {135, UnitKind::Flow, Measure::Barrels, 1.0 / kDay},     // bbl/d
    {26, UnitKind::Flow, Measure::Base, kCubicFoot},         // Cuft/s
    {243, UnitKind::Flow, Measure::Base, 0.001 / kMinute},   // cc/min
    // Volume.
    {41, UnitKind::Volume, Measure::Base, 1.0},          // L
    {236, UnitKind::Volume, Measure::Base, 100.0},       // hL
    {43, UnitKind::Volume, Measure::Base, 1000.0},       // Cum
    {40, UnitKind::Volume, Measure::Gallons, 1.0},       // gal
    {46, UnitKind::Volume, Measure::Barrels, 1.0},       // bbl
    {244, UnitKind::Volume, Measure::Gallons, 1000.0},   // 1000 gal
    {112, UnitKind::Volume, Measure::Base, kCubicFoot},  // Cuft
    // Length: the nominal diameter of the flow tube.
    {49, UnitKind::Length, Measure::Base, 0.001},   // mm
    {47, UnitKind::Length, Measure::Base, 0.0254},  // in
};

const Unit* find(int code) {
  for (const Unit& unit : kUnits)
    if (unit.code == code) return &unit;
  return nullptr;
}

// A known code under the wrong kind counts as not found: 41 is litres, so asking for it as a flow
// gives null.
const Unit* find(UnitKind kind, int code) {
  const Unit* unit = find(code);
  return unit && unit->kind == kind ? unit : nullptr;
}

struct BarrelKind {
  double gallon;  // litres
  double gallons_per_barrel;
};

// The position is the barrel code, so the order must not change; code 4, for instance, is 36
// imperial gallons.
constexpr BarrelKind kBarrels[kBarrelKinds] = {{kUsGallon, 31.0}, {kUsGallon, 31.5},       {kUsGallon, 42.0},
                                               {kUsGallon, 55.0}, {kImperialGallon, 36.0}, {kImperialGallon, 42.0}};

std::optional<BarrelKind> barrel_kind(int barrel_code) {
  // Rejects the -1 that callers pass for an unknown barrel kind before it can index the array.
  if (barrel_code < 0 || barrel_code >= static_cast<int>(std::size(kBarrels))) return std::nullopt;
  return kBarrels[barrel_code];
}

std::optional<double> base_units(const Unit& unit, int barrel_code) {
  // Returns before the barrel code is looked at, so an invalid one does no harm to litre or metre
  // based units.
  if (unit.measure == Measure::Base) return unit.size;
  auto barrel = barrel_kind(barrel_code);
  if (!barrel) return std::nullopt;
  const double gallons = unit.measure == Measure::Barrels ? barrel->gallons_per_barrel : 1.0;
  // For bbl/h (134) with barrel kind 2 this is 1/3600 * 42 * 3.785411784, about 0.04416 L/s.
  return unit.size * gallons * barrel->gallon;
}

}  // namespace

std::optional<UnitKind> unit_kind(int code) {
  const Unit* unit = find(code);
  if (!unit) return std::nullopt;
  return unit->kind;
}

std::optional<double> base_units_per_unit(UnitKind kind, int code, int barrel_code) {
  const Unit* unit = find(kind, code);
  if (!unit) return std::nullopt;
  return base_units(*unit, barrel_code);
}

// Both units are sized with the same barrel kind. From Cum/h (19) to L/min (17) the factor is
// (1000/3600) / (1/60), about 16.67.
std::optional<double> conversion_factor(UnitKind kind, int from_code, int to_code, int barrel_code) {
  auto from = base_units_per_unit(kind, from_code, barrel_code);
  auto to = base_units_per_unit(kind, to_code, barrel_code);
  if (!from || !to) return std::nullopt;
  return *from / *to;
}

// An unknown code, or one of another kind, gives false just like a litre-based unit, so false does
// not show that the code is valid.
bool depends_on_barrel_kind(UnitKind kind, int code) {
  const Unit* unit = find(kind, code);
  return unit && unit->measure != Measure::Base;
}

std::optional<double> barrel_kind_factor(UnitKind kind, int code, int from_barrel_code, int to_barrel_code) {
  const Unit* unit = find(kind, code);
  // With these checks passed, both base_units() calls below hold a value. The barrel codes are
  // checked even for units that do not use them.
  if (!unit || !barrel_kind(from_barrel_code) || !barrel_kind(to_barrel_code)) return std::nullopt;
  // The same quantity counts fewer units when each unit holds more.
  return *base_units(*unit, from_barrel_code) / *base_units(*unit, to_barrel_code);
}

}  // namespace hart
