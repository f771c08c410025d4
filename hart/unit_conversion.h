// The engineering units of the flowmeter and how they convert: flow units, volume units and length units by
// their HART unit codes, as the device and the host both need them (the device converts its values when a
// unit changes, the host converts the values it holds the same way). The codes are the ones the device
// offers; 241 to 244 lie in the range HART leaves to the maker and carry this device's meanings.
#pragma once

#include <optional>

namespace hart {

// What a unit code measures. Each kind has a base unit: litres per second, litres, metres.
enum class UnitKind { Flow, Volume, Length };

// The device's barrel kind (`us_conversion_code`): which gallon (US or imperial) and how many of them make a
// barrel. 0 US 31.0, 1 US 31.5, 2 US 42.0, 3 US 55.0, 4 imperial 36.0, 5 imperial 42.0.
inline constexpr int kBarrelKinds = 6;

// The kind of a unit code; nothing for a code the device offers for none of them.
std::optional<UnitKind> unit_kind(int code);

// One unit of `code` in the base unit of `kind`; nothing when `code` is not of that kind, or when it depends
// on the barrel kind and `barrel_code` is none of the six.
std::optional<double> base_units_per_unit(UnitKind kind, int code, int barrel_code);

// The factor that takes a value in `from_code` to the same quantity in `to_code` (value * factor); nothing
// when either code is not of `kind` (or needs a barrel kind that `barrel_code` is not).
std::optional<double> conversion_factor(UnitKind kind, int from_code, int to_code, int barrel_code);

// Whether the size of a unit changes with the barrel kind: the gallon- and barrel-based units (the barrel
// kind chooses US or imperial gallons as well as the gallons per barrel).
bool depends_on_barrel_kind(UnitKind kind, int code);

// The factor that keeps a value in `code` the same quantity when the barrel kind changes from
// `from_barrel_code` to `to_barrel_code`: 1 for a unit that does not depend on it; nothing for a code that is
// not of `kind` or a barrel code that is none of the six.
std::optional<double> barrel_kind_factor(UnitKind kind, int code, int from_barrel_code, int to_barrel_code);

}  // namespace hart
