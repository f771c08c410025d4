// qirhost offline and show --offline as an engineer uses them: a data set made without a device, edited
// value by value as the component judges values online, and shown through the offline menu, with no device
// and no link involved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/dataset/component_definitions.h"
#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/dataset/data_set.h"

namespace qirtest {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;

std::string whole_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh data set of the simulated device's configuration in a folder of its own.
class OfflineDataSet : public ::testing::Test {
 protected:
  void SetUp() override { make_offline_data_set(file()); }

  std::filesystem::path file() const { return folder_.path() / "ft-101.json"; }
  Json json() const { return Json::parse(whole_text(file())); }
  ProgramRun set(std::vector<std::string> assignments) {
    assignments.insert(assignments.begin(), {"offline", "set", file().string()});
    return qirhost(assignments);
  }

 private:
  TempFolder folder_;
};

TEST_F(OfflineDataSet, NewIsTheSimulatedDevicesConfigurationMadeOffline) {
  const auto made = file().parent_path() / "made.json";
  ProgramRun run = qirhost({"offline", "new", "-o", made.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const Json set = Json::parse(whole_text(made));
  EXPECT_EQ(set["source"], "offline");
  EXPECT_EQ(set["device"]["manufacturer_id"], 126);
  EXPECT_EQ(set["device"]["device_type"], 82);
  EXPECT_EQ(set["device"]["tag"], "FT-101");
  EXPECT_EQ(set["values"]["flow_damping_value"], Json::parse(R"json({"value": 1.0, "text": "1.00", "unit": "s"})json"));
  EXPECT_EQ(set["values"]["amp_sw_rev"]["context"], true);
  EXPECT_NO_THROW(qirhost::read_data_set(whole_text(made), component_definitions()));

  // Without -o the same data set goes to standard output; the one this process made is the same too.
  ProgramRun out = qirhost({"offline", "new"});
  ASSERT_EQ(out.status, 0) << out.err;
  Json printed = Json::parse(out.out);
  Json written = set;
  Json in_process = json();
  printed.erase("created");
  written.erase("created");
  in_process.erase("created");
  EXPECT_EQ(printed, written);
  EXPECT_EQ(in_process, written);
}

TEST(OfflineNew, IntoAFolderThatDoesNotExistIsBadInput) {
  TempFolder folder;
  ProgramRun made = qirhost({"offline", "new", "-o", (folder.path() / "no" / "ft.json").string()});
  EXPECT_EQ(made.status, 2);
  EXPECT_THAT(made.err, HasSubstr("no such folder"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST_F(OfflineDataSet, SetChangesTheValuesWithTheirTextsAndUnits) {
  ProgramRun changed = set({"flow_damping_value=2.5", "flow_range1_value=45", "tag=ft-202", "flow_units=L/min"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_THAT(changed.out, HasSubstr("(flow_damping_value): 2.50 s\n"));
  EXPECT_THAT(changed.out, HasSubstr("(flow_range1_value): 45 L/min\n"));
  const Json set = json();
  EXPECT_EQ(set["values"]["flow_damping_value"], Json::parse(R"json({"value": 2.5, "text": "2.50", "unit": "s"})json"));
  EXPECT_EQ(set["values"]["flow_range1_value"]["value"], 45.0);
  // The ranges are shown in the new unit, the numbers as typed.
  EXPECT_EQ(set["values"]["flow_range1_value"]["unit"], "L/min");
  EXPECT_EQ(set["values"]["flow_range2_value"]["unit"], "L/min");
  EXPECT_EQ(set["values"]["flow_units"]["value"], 17);
  // A tag is kept in capitals, as the device keeps it, and is the identity's tag too.
  EXPECT_EQ(set["values"]["tag"]["value"], "FT-202");
  EXPECT_EQ(set["device"]["tag"], "FT-202");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1)
      << "no temporary file left";
}

struct RefusedChange {
  const char* name;
  std::vector<std::string> assignments;
  const char* message;
};

void PrintTo(const RefusedChange& c, std::ostream* os) { *os << c.name; }

class RefusedOfflineChange : public OfflineDataSet, public ::testing::WithParamInterface<RefusedChange> {};

// The edit `offline set` makes, made in this process.
TEST_P(RefusedOfflineChange, LeavesTheFileAsItWas) {
  const std::string before = whole_text(file());
  const std::string refusal = refusal_of(
      [&] { qirhost::edit_data_set(engine_options(), file().string(), GetParam().assignments, false); });
  EXPECT_THAT(refusal, HasSubstr(GetParam().message));
  EXPECT_EQ(whole_text(file()), before);
}

// clang-format off
const RefusedChange kRefusedChanges[] = {
    {"OutOfRange", {"flow_damping_value=500"}, "not changed: flow_damping_value must be between 0.01 and 100 s"},
    {"AllOrNothing", {"flow_damping_value=2.5", "tag=THIS TAG IS TOO LONG"}, "tag holds at most 8 characters"},
    {"RangeInTheUnitOfTheSameLine", {"flow_range1_value=-5", "flow_units=17"},
     "flow_range1_value must be at least 0 L/min"},
    {"NoEntry", {"flow_units=7"}, "flow_units must be one of 24 \"L/s\""},
    {"NoEntryText", {"flow_units=furlongs"}, "furlongs is no value of flow_units"},
    {"DateThatDoesNotExist", {"date=2026-02-29"}, "date must be a real date (2026-02-29 is none)"},
    {"UnknownVariable", {"flow_speed=1"}, "the component has no variable named flow_speed"},
    {"NotInTheDataSet", {"flow_value=1"}, "holds no value of flow_value"},
    {"ContextValue", {"amp_sw_rev=3"}, "amp_sw_rev is read only"},
    {"Malformed", {"flow_damping_value"}, "malformed flow_damping_value (NAME=VALUE)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Set, RefusedOfflineChange, ::testing::ValuesIn(kRefusedChanges),
                         [](const ::testing::TestParamInfo<RefusedChange>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(OfflineDataSet, ARefusedChangeIsBadInputAndTheFileStaysAsItWas) {
  const std::string before = whole_text(file());
  ProgramRun refused = set({"flow_damping_value=500"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "qirhost: not changed: flow_damping_value must be between 0.01 and 100 s\n");
  EXPECT_EQ(whole_text(file()), before);
}

TEST_F(OfflineDataSet, AValueWhoseValidityTheChangeTurnsIsKeptAndNamed) {
  ProgramRun dual = set({"flow_range_switch=1"});
  ASSERT_EQ(dual.status, 0) << dual.err;
  EXPECT_THAT(dual.err, HasSubstr("qirhost: flow_range2_value 30 Cum/h is now valid"));

  ProgramRun single = set({"flow_range_switch=0"});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_THAT(single.err, HasSubstr("qirhost: flow_range2_value 30 Cum/h is now not valid under the data set's "
                                    "values: kept, never written"));
  EXPECT_EQ(json()["values"]["flow_range2_value"]["value"], 30.0);
  EXPECT_EQ(json()["values"]["flow_range_switch"]["value"], 0);

  ProgramRun unchanged = set({"flow_damping_value=3"});
  EXPECT_EQ(unchanged.err, "") << "only a change of validity is named";
}

// A value that was not valid is kept as read, even outside its range; a change that makes it valid would put
// a value the component refuses among those a download writes.
TEST_F(OfflineDataSet, AChangeThatPutsAnotherValueOutOfRangeIsRefused) {
  Json set = json();
  set["values"]["flow_range2_value"]["value"] = -5.0;  // single range: not valid, kept
  std::ofstream(file()) << set.dump(1);
  const std::string before = whole_text(file());

  ProgramRun dual = this->set({"flow_range_switch=1"});
  EXPECT_EQ(dual.status, 2);
  EXPECT_THAT(dual.err, HasSubstr("not changed: flow_range2_value -5 Cum/h would be refused: flow_range2_value must "
                                  "be at least 0 Cum/h (change it on the same command line)"));
  EXPECT_EQ(whole_text(file()), before);

  ProgramRun both = this->set({"flow_range_switch=1", "flow_range2_value=20"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(json()["values"]["flow_range2_value"]["value"], 20.0);
}

TEST_F(OfflineDataSet, ShowTheOfflineMenuWithTheDataSetsValues) {
  ASSERT_EQ(set({"flow_damping_value=7.5", "tag=FT-303"}).status, 0);
  ProgramRun shown = qirhost({"show", "--offline", file().string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("Data set " + file().string() + " (offline, "));
  EXPECT_THAT(shown.out, HasSubstr("  Tag: FT-303\n"));
  EXPECT_THAT(shown.out, HasSubstr("(flow_damping_value): 7.50 s"));
  EXPECT_THAT(shown.out, HasSubstr("(flow_range2_value): 30 Cum/h [not valid]"));
  EXPECT_THAT(shown.out, Not(HasSubstr("Device on")));

  // Another menu: its entries name their variables only, and each is shown with its value all the same.
  ProgramRun menu = qirhost({"show", "--offline", file().string(), "upload_variables"});
  ASSERT_EQ(menu.status, 0) << menu.err;
  // A data set made without the lock codes has none to show.
  EXPECT_THAT(menu.out, HasSubstr("\n[write variables]\n  Customer Code (customer_code): (no value)\n"));
  EXPECT_THAT(menu.out, Not(HasSubstr("[Offline]")));
}

TEST_F(OfflineDataSet, ALockCodeSetIsNotEchoed) {
  const ProgramRun run = set({"customer_code=4321", "code_entry=4321"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("(customer_code): (hidden)"));
  EXPECT_THAT(run.out + run.err, Not(HasSubstr("4321")));
  EXPECT_EQ(json()["values"]["customer_code"]["value"], 4321) << "the data set keeps it for a download";
}

TEST_F(OfflineDataSet, ShowOfflineInvolvesNoDevice) {
  // A device that would answer nothing, and a device option at all, are refused before any link.
  for (const auto& option :
       std::vector<std::vector<std::string>>{{"--device", "hart-ip://127.0.0.1:1"},
                                             {"--sim-silent", "0"},
                                             {"--pcap", (file().parent_path() / "t.pcap").string()}}) {
    std::vector<std::string> args = {"show", "--offline", file().string()};
    args.insert(args.end(), option.begin(), option.end());
    ProgramRun shown = qirhost(args);
    EXPECT_EQ(shown.status, 2) << option.front();
    EXPECT_THAT(shown.err, HasSubstr("--offline shows a data set without a device")) << option.front();
  }
  EXPECT_FALSE(std::filesystem::exists(file().parent_path() / "t.pcap"));
}

TEST(ShowOffline, ABadDataSetIsBadInput) {
  TempFolder folder;
  const auto file = folder.path() / "bad.json";
  std::ofstream(file) << "{\"format\": \"qirhost-dataset\", \"version\": 2}";
  ProgramRun shown = qirhost({"show", "--offline", file.string()});
  EXPECT_EQ(shown.status, 2);
  EXPECT_THAT(shown.err, HasSubstr("version: expected 1"));
  ProgramRun missing = qirhost({"show", "--offline", (folder.path() / "none.json").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("cannot read"));
}

}  // namespace
}  // namespace qirtest
