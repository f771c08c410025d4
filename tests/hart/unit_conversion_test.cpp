// The flowmeter's unit table: factors between flow, volume and length units, the barrel kinds, the codes
// it does not know.
#include "hart/unit_conversion.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using hart::UnitKind;

// Litres in one gallon of each kind. The expected factors are worked out from these: 1 US gal/min
// is 3.785411784 / 60, about 0.0631 L/s.
constexpr double kUsGallon = 3.785411784, kImperialGallon = 4.54609;

// One conversion: a value in unit "from" times the factor is the same quantity in unit "to". The
// barrel code picks the size of gallon and barrel: 0 to 3 are US barrels of 31, 31.5, 42 and 55
// gallons, 4 and 5 are imperial barrels of 36 and 42.
struct FactorCase {
  const char* what;
  UnitKind kind;
  int from, to, barrel;
  double factor;
};

// Factors are written as formulas so that each can be checked by hand. One bbl/d with barrel code
// 2 is 42 * 3.785411784 = 158.987 L a day, and divided by 86400 s about 0.00184 L/s. Rows such as
// L/s to Cum/h carry a barrel code too, but it has no effect on their factor.
const FactorCase kFactors[] = {
    {"L/s to Cum/h", UnitKind::Flow, 24, 19, 2, 3.6},
    {"Cum/h to L/s", UnitKind::Flow, 19, 24, 2, 1 / 3.6},
    {"Cum/h to L/min", UnitKind::Flow, 19, 17, 2, 1000.0 / 60},
    {"hl/min to L/h", UnitKind::Flow, 241, 138, 2, 6000},
    {"cc/min to L/s", UnitKind::Flow, 243, 24, 2, 0.001 / 60},
    {"Cuft/s to Cum/s", UnitKind::Flow, 26, 28, 2, 0.028316846592},
    {"gal/min (US) to L/s", UnitKind::Flow, 16, 24, 2, kUsGallon / 60},
    {"gal/min (imperial) to L/s", UnitKind::Flow, 16, 24, 4, kImperialGallon / 60},
    {"Mgal/d (US) to gal/d", UnitKind::Flow, 23, 235, 1, 1e6},
    {"bbl/d, US 31.0, to L/s", UnitKind::Flow, 135, 24, 0, 31.0 * kUsGallon / 86400},
    {"bbl/d, US 31.5, to L/s", UnitKind::Flow, 135, 24, 1, 31.5 * kUsGallon / 86400},
    {"bbl/d, US 42.0, to L/s", UnitKind::Flow, 135, 24, 2, 42.0 * kUsGallon / 86400},
    {"bbl/d, US 55.0, to L/s", UnitKind::Flow, 135, 24, 3, 55.0 * kUsGallon / 86400},
    {"bbl/d, imperial 36.0, to L/s", UnitKind::Flow, 135, 24, 4, 36.0 * kImperialGallon / 86400},
    {"bbl/d, imperial 42.0, to L/s", UnitKind::Flow, 135, 24, 5, 42.0 * kImperialGallon / 86400},
    {"bbl/h, US 42.0, to gal/h", UnitKind::Flow, 134, 136, 2, 42.0},
    {"bbl/min, imperial 36.0, to Cum/h", UnitKind::Flow, 133, 19, 4, 36.0 * kImperialGallon * 60 / 1000},
    {"Cum to L", UnitKind::Volume, 43, 41, 2, 1000},
    {"hL to L", UnitKind::Volume, 236, 41, 2, 100},
    {"1000 gal to gal", UnitKind::Volume, 244, 40, 5, 1000},
    {"bbl, imperial 42.0, to L", UnitKind::Volume, 46, 41, 5, 42.0 * kImperialGallon},
    {"Cuft to L", UnitKind::Volume, 112, 41, 2, 28.316846592},
    {"mm to in", UnitKind::Length, 49, 47, 2, 1 / 25.4},
    {"in to mm", UnitKind::Length, 47, 49, 2, 25.4},
    {"same unit", UnitKind::Flow, 135, 135, 3, 1},
};

class UnitFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(UnitFactor, TakesAValueToTheSameQuantityInTheOtherUnit) {
  const FactorCase& c = GetParam();
  auto factor = hart::conversion_factor(c.kind, c.from, c.to, c.barrel);
  // Stops this case when there is no factor, since the next line dereferences the optional.
  ASSERT_TRUE(factor) << c.what;
  // The tolerance is relative, because the factors run from about 1.7e-5 (cc/min to L/s) to 1e6.
  // It needs a positive expected factor; a negative one would make the tolerance negative.
  EXPECT_NEAR(*factor, c.factor, c.factor * 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, UnitFactor, ::testing::ValuesIn(kFactors));

// Both codes have to belong to the kind asked for. Code 41 is a good volume unit, yet it gives
// nothing as the source of a flow conversion.
TEST(UnitTable, GivesNothingForCodesItDoesNotKnowOrOfAnotherKind) {
  EXPECT_FALSE(hart::conversion_factor(UnitKind::Flow, 200, 24, 2));   // no unit
  EXPECT_FALSE(hart::conversion_factor(UnitKind::Flow, 24, 39, 2));    // mA
  EXPECT_FALSE(hart::conversion_factor(UnitKind::Flow, 41, 24, 2));    // a volume unit
  EXPECT_FALSE(hart::conversion_factor(UnitKind::Volume, 19, 41, 2));  // a flow unit
  EXPECT_FALSE(hart::conversion_factor(UnitKind::Length, 19, 49, 2));
  // Barrel codes run from 0 to 5, so 6 and -1 lie just outside. They give nothing here because
  // codes 135 and 40 are measured in barrels and gallons.
  EXPECT_FALSE(hart::base_units_per_unit(UnitKind::Flow, 135, 6));  // no such barrel kind
  EXPECT_FALSE(hart::base_units_per_unit(UnitKind::Volume, 40, -1));
  // A unit that holds no gallons has its size whatever the barrel code says.
  EXPECT_EQ(hart::base_units_per_unit(UnitKind::Flow, 24, 6), 1.0);
}

TEST(UnitTable, NamesTheKindOfEachCode) {
  EXPECT_EQ(hart::unit_kind(19), UnitKind::Flow);
  EXPECT_EQ(hart::unit_kind(243), UnitKind::Flow);
  EXPECT_EQ(hart::unit_kind(43), UnitKind::Volume);
  EXPECT_EQ(hart::unit_kind(244), UnitKind::Volume);
  EXPECT_EQ(hart::unit_kind(49), UnitKind::Length);
  EXPECT_EQ(hart::unit_kind(47), UnitKind::Length);
  EXPECT_FALSE(hart::unit_kind(39));  // mA
  EXPECT_FALSE(hart::unit_kind(0));
}

// Exactly the units for which the device offers its barrel kind depend on it.
TEST(BarrelKind, GallonAndBarrelUnitsDependOnIt) {
  // The expected answers. The loops below also ask about units outside these sets, so a function
  // that said yes to every code would fail.
  const std::set<int> flow = {16, 23, 133, 134, 135, 136, 235}, volume = {40, 46, 244};
  for (int code : {24, 17, 138, 241, 242, 28, 131, 19, 16, 136, 235, 23, 133, 134, 135, 26, 243})
    EXPECT_EQ(hart::depends_on_barrel_kind(UnitKind::Flow, code), flow.count(code) == 1) << code;
  // Litres, hectolitres, cubic metres and cubic feet (41, 236, 43, 112) must answer no; 40, 46 and
  // 244 must answer yes.
  for (int code : {41, 236, 43, 40, 46, 244, 112})
    EXPECT_EQ(hart::depends_on_barrel_kind(UnitKind::Volume, code), volume.count(code) == 1) << code;
  EXPECT_FALSE(hart::depends_on_barrel_kind(UnitKind::Length, 47));
  // Code 135 does depend on the barrel kind, but only as a flow unit; the kind asked for decides
  // before the code does.
  EXPECT_FALSE(hart::depends_on_barrel_kind(UnitKind::Volume, 135));  // a flow unit asked as a volume
}

// The factor is the size of the unit under the old kind divided by its size under the new one.
// From kind 2 to kind 0 a barrel shrinks from 42 to 31 US gallons, so the number grows by 42 / 31,
// about 1.355.
TEST(BarrelKind, FactorKeepsTheQuantityWhenTheKindChanges) {
  // 1 bbl/d of 42 US gallons is 42/31 bbl/d of 31 US gallons.
  EXPECT_DOUBLE_EQ(*hart::barrel_kind_factor(UnitKind::Flow, 135, 2, 0), 42.0 / 31.0);
  // Kinds 4 and 5 both use the imperial gallon, which cancels out and leaves the ratio of the
  // barrel sizes, about 0.857.
  EXPECT_DOUBLE_EQ(*hart::barrel_kind_factor(UnitKind::Volume, 46, 4, 5), 36.0 / 42.0);
  // For a gallon unit the barrel size plays no part. Only the change from the US to the imperial
  // gallon counts, about 0.833.
  EXPECT_DOUBLE_EQ(*hart::barrel_kind_factor(UnitKind::Flow, 16, 2, 4), kUsGallon / kImperialGallon);
  EXPECT_DOUBLE_EQ(*hart::barrel_kind_factor(UnitKind::Volume, 40, 0, 3), 1.0);  // both US gallons
  // Code 19 holds neither gallons nor barrels, so changing the kind leaves its values alone: the
  // factor is 1, not an empty result.
  EXPECT_DOUBLE_EQ(*hart::barrel_kind_factor(UnitKind::Flow, 19, 0, 5), 1.0);
  // An empty result is kept for what cannot be worked out: a barrel kind or a unit code the table
  // does not have.
  EXPECT_FALSE(hart::barrel_kind_factor(UnitKind::Flow, 135, 2, 6));
  EXPECT_FALSE(hart::barrel_kind_factor(UnitKind::Flow, 200, 2, 0));
}

}  // namespace
