// A number with a unit is a quantity: changing a unit offline converts the values given in it as the
// device converts them, a data set whose numbers disagree with its own unit is refused, compare compares
// quantities, and a converted data set downloaded leaves the device measuring what it did before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

class Quantities : public ::testing::Test {
 protected:
  void SetUp() override { make_offline_data_set(file()); }
  std::string file() const { return (folder_.path() / "ft.json").string(); }
  ProgramRun set(std::vector<std::string> assignments) {
    assignments.insert(assignments.begin(), {"offline", "set", file()});
    return qirhost(assignments);
  }
  Json json() const {
    std::ifstream in(file());
    return Json::parse(in);
  }
  void rewrite(const Json& data) const { std::ofstream(file()) << data.dump(1); }
  TempFolder folder_;
};

struct Converted {
  const char* name;
  double before;  // in Cum/h (the simulated device's unit), or Cum for the volumes
  double after;
  const char* unit_after;
};

// The flow values of the configuration, 60 Cum/h = 1000 L/min.
const Converted kToLitresPerMinute[] = {
    {"flow_range1_value", 60, 1000, "L/min"},         {"flow_range2_value", 30, 500, "L/min"},
    {"frequency_upper_range_limit", 60, 1000, "L/min"}, {"relais1_switch_on_point", 50, 833.3333, "L/min"},
    {"relais2_switch_off_point", 4, 66.66667, "L/min"}, {"low_flow_cutoff", 0.3, 5, "L/min"},
};

TEST_F(Quantities, AUnitChangedOfflineConvertsEveryValueGivenInIt) {
  const ProgramRun run = set({"flow_units=17"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("converted: flow_range1_value 60 Cum/h -> 1000 L/min"));
  EXPECT_THAT(run.out, HasSubstr("converted: low_flow_cutoff 0.3 Cum/h -> 5 L/min"));
  const Json values = json()["values"];
  for (const auto& c : kToLitresPerMinute) {
    EXPECT_NEAR(values[c.name]["value"].get<double>(), c.after, c.after * 1e-6) << c.name;
    EXPECT_EQ(values[c.name]["unit"], c.unit_after) << c.name;
  }
  // Values in another unit stay as they are.
  EXPECT_EQ(values["pulse_scaling"]["value"], 1.0);
  EXPECT_EQ(values["flow_damping_value"]["value"], 1.0);
}

TEST_F(Quantities, KeepNumbersKeepsThemAndSaysWhatTheyNowMean) {
  const ProgramRun run = set({"flow_units=17", "--keep-numbers"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("flow_range1_value keeps its number: 60 L/min now, 60 Cum/h before"));
  EXPECT_THAT(run.out, Not(HasSubstr("converted")));
  EXPECT_EQ(json()["values"]["flow_range1_value"]["value"], 60.0);
}

TEST_F(Quantities, AValueTypedWithItsUnitIsMeantInTheNewUnit) {
  const ProgramRun run = set({"flow_units=17", "flow_range1_value=500"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("converted: flow_range1_value")));
  EXPECT_EQ(json()["values"]["flow_range1_value"]["value"], 500.0);
  EXPECT_NEAR(json()["values"]["frequency_upper_range_limit"]["value"].get<double>(), 1000, 1e-3);
}

// The barrel kind sizes a barrel: changing it keeps the quantities given in barrels.
TEST_F(Quantities, ABarrelKindChangedConvertsWhatIsGivenInBarrels) {
  ASSERT_EQ(set({"flow_units=134"}).status, 0);  // bbl/h, US 42 gallons a barrel
  const double in_barrels = json()["values"]["flow_range1_value"]["value"].get<double>();
  EXPECT_NEAR(in_barrels, 60000 / (42 * 3.785411784), 1e-2);
  const ProgramRun run = set({"us_conversion_code=0"});  // US 31 gallons a barrel
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("converted: flow_range1_value"));
  EXPECT_NEAR(json()["values"]["flow_range1_value"]["value"].get<double>(), in_barrels * 42 / 31, 1e-2);
}

TEST_F(Quantities, ANumberThatDisagreesWithItsOwnUnitIsRefused) {
  Json data = json();
  data["values"]["flow_units"]["value"] = 17;  // the code edited by hand, the numbers left
  rewrite(data);
  const ProgramRun run = qirhost({"show", "--offline", file()});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("values.flow_range1_value.unit: \"Cum/h\" is not the unit flow_units holds (L/min "
                                 "(17))"));
}

TEST_F(Quantities, CompareComparesQuantitiesAndShowsEachSideInItsUnit) {
  const std::string original = (folder_.path() / "original.json").string();
  std::filesystem::copy_file(file(), original);
  ASSERT_EQ(set({"flow_units=17"}).status, 0);
  ProgramRun same = qirhost({"compare", original, file()});
  EXPECT_EQ(same.status, 1) << same.out;
  EXPECT_THAT(same.out, HasSubstr("(flow_units): Cum/h (19) | L/min (17)"));
  EXPECT_THAT(same.out, Not(HasSubstr("flow_range1_value")));
  EXPECT_THAT(same.out, HasSubstr("\n1 difference\n"));

  // 0.3 L/min is not 0.3 Cum/h.
  ASSERT_EQ(set({"low_flow_cutoff=0.3"}).status, 0);
  ProgramRun differs = qirhost({"compare", original, file()});
  EXPECT_THAT(differs.out, HasSubstr("(low_flow_cutoff): 0.3 Cum/h | 0.3 L/min"));
  EXPECT_THAT(differs.out, HasSubstr("\n2 differences\n"));
}

TEST_F(Quantities, AValueInEffectOnNeitherSideIsNoDifference) {
  const std::string original = (folder_.path() / "original.json").string();
  std::filesystem::copy_file(file(), original);
  ASSERT_EQ(set({"flow_range2_value=40"}).status, 0);  // dual range is off in both
  const ProgramRun run = qirhost({"compare", original, file()});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("[not in effect (valid on neither side, so no difference)]\n"
                                 "  Range 2 (flow_range2_value): 30 Cum/h | 40 Cum/h\n"));
  const ProgramRun json = qirhost({"compare", original, file(), "--json"});
  EXPECT_EQ(Json::parse(json.out)["not_in_effect"][0]["name"], "flow_range2_value");
}

// The device converts its range when the unit goes to it: a converted data set changes the unit and
// nothing else, and the device then measures as it did.
TEST_F(Quantities, AConvertedDataSetDownloadedChangesTheUnitOnly) {
  ASSERT_EQ(set({"flow_units=17"}).status, 0);
  Served served(false);
  const ProgramRun plan = qirhost({"download", file(), "--dry-run", "--device", served.url});
  EXPECT_THAT(plan.out, HasSubstr("1 command, 1 value"));
  const ProgramRun run = qirhost({"download", file(), "--no-audit", "--device", served.url});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n1 confirmed, "));
  const ProgramRun read = qirhost({"read", "flow_range1_value", "low_flow_cutoff", "--device", served.url});
  EXPECT_THAT(read.out, HasSubstr("(flow_range1_value): 1000 L/min"));
  EXPECT_THAT(read.out, HasSubstr("(low_flow_cutoff): 5 L/min"));
  const ProgramRun compared = qirhost({"compare", file(), "device", "--device", served.url});
  EXPECT_EQ(compared.status, 0) << compared.out;
}

}  // namespace
}  // namespace qirtest
