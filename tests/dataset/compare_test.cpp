// qirhost compare as an engineer uses it: a saved configuration against the device it came from (always
// equal), against a device whose settings were changed, and against another file; differences listed by
// the printed configuration's menus, values compared as the device holds them; a device side that cannot
// be read is told apart from a difference.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "tests/dataset/component_definitions.h"
#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/configuration_comparison.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/comparison.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirtest {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The lines of a text output, in order.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> object_keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// One upload of the simulated device, shared by the tests that edit copies of it.
class Compare : public ::testing::Test {
 protected:
  // Read as `upload` reads it, in this process.
  static void SetUpTestSuite() {
    qirhost::DeviceSession device(engine_options(), {}, "");
    uploaded_ = new Json(Json::parse(qirhost::data_set_text(qirhost::upload_configuration(device, {}))));
  }
  static void TearDownTestSuite() {
    delete uploaded_;
    uploaded_ = nullptr;
  }

  static Json uploaded() { return *uploaded_; }

  std::string saved(const Json& data_set, const std::string& name) {
    const auto file = folder_.path() / name;
    std::ofstream(file) << data_set.dump(1);
    return file.string();
  }

  // A unit is changed as an engineer changes it offline: the values given in it are converted with it.
  std::string with_unit(const std::string& file, const std::string& assignment) {
    qirhost::edit_data_set(engine_options(), file, {assignment}, false);
    return file;
  }

  TempFolder folder_;

 private:
  static inline Json* uploaded_ = nullptr;
};

TEST_F(Compare, AnUploadEqualsTheDeviceItCameFrom) {
  const std::string file = saved(uploaded(), "ft-101.json");
  for (const auto& args :
       {std::vector<std::string>{"compare", file, "device"}, std::vector<std::string>{"compare", "device", file}}) {
    ProgramRun compare = qirhost(args);
    EXPECT_EQ(compare.status, 0) << compare.err << compare.out;
    EXPECT_THAT(compare.out, HasSubstr("no differences"));
  }
  // A device whose damping was changed since the upload differs, in its display format and unit.
  ProgramRun changed = qirhost({"compare", file, "device", "--sim-set", "flow_damping_value=2.5"});
  EXPECT_EQ(changed.status, 1) << changed.err;
  EXPECT_THAT(changed.out, HasSubstr("(flow_damping_value): 1.00 s | 2.50 s"));
}

// Damping, a range and the tag edited by hand: the identity first, then the printed configuration's
// menus in order (Current Output before Device Data), each value in its menu's order.
TEST_F(Compare, AHandEditedDataSetListsItsChangesInMenuOrder) {
  Json edited = uploaded();
  edited["values"]["flow_damping_value"]["value"] = 2.5;
  edited["values"]["flow_range1_value"]["value"] = 80.0;
  edited["values"]["tag"]["value"] = "FT-102";
  edited["device"]["tag"] = "FT-102";
  ProgramRun compare = qirhost({"compare", saved(edited, "edited.json"), "device"});
  EXPECT_EQ(compare.status, 1) << compare.err;
  const auto lines = lines_of(compare.out);
  ASSERT_EQ(lines.size(), 9u) << compare.out;
  EXPECT_THAT(lines[0], HasSubstr("edited.json, B: device"));
  EXPECT_EQ(lines[1], "[Identity]");
  EXPECT_EQ(lines[2], "  Tag (device.tag): FT-102 | FT-101");
  EXPECT_EQ(lines[3], "[Current Output]");
  EXPECT_THAT(lines[4], ::testing::MatchesRegex(".*\\(flow_range1_value\\): 80[.0]* Cum/h \\| 60[.0]* Cum/h"));
  EXPECT_THAT(lines[5], ::testing::EndsWith("(flow_damping_value): 2.50 s | 1.00 s"));
  EXPECT_EQ(lines[6], "[Device Data]");
  EXPECT_THAT(lines[7], ::testing::EndsWith("(tag): FT-102 | FT-101"));
  EXPECT_EQ(lines[8], "4 differences");
}

// The device holds single-precision values and packed-ASCII texts: what it cannot tell apart is equal,
// what it can is a difference even where the display format shows both alike.
struct StoredCase {
  const char* name;
  const char* variable;
  Json value;
  bool differs;
};

class CompareAsStored : public Compare, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(CompareAsStored, ValuesAreComparedAsTheDeviceHoldsThem) {
  const StoredCase& c = GetParam();
  Json edited = uploaded();
  edited["values"][c.variable]["value"] = c.value;
  ProgramRun compare = qirhost({"compare", saved(uploaded(), "a.json"), saved(edited, "b.json")});
  EXPECT_EQ(compare.status, c.differs ? 1 : 0) << compare.err << compare.out;
  if (c.differs) {
    EXPECT_THAT(compare.out, HasSubstr("(" + std::string(c.variable) + "): "));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, CompareAsStored,
    ::testing::Values(StoredCase{"FloatBeyondSinglePrecision", "flow_damping_value", 1.0000001, true},
                      StoredCase{"FloatWithinSinglePrecision", "flow_damping_value", 1.00000001, false},
                      StoredCase{"TextWithPaddingAndSmallLetters", "tag", "ft-101  ",
                                 false},  // padded to the 8 characters of the field
                      StoredCase{"AnotherText", "tag", "FT-1O1", true},
                      StoredCase{"AnotherEnumerationEntry", "flow_alarm_type", 1, true},
                      StoredCase{"AnotherDate", "date", "2001-02-03", true}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(Compare, ValuesTheDisplayShowsAlikeShowTheNumbersTheDeviceHolds) {
  Json edited = uploaded();
  edited["values"]["flow_damping_value"]["value"] = 1.0000001;
  ProgramRun compare = qirhost({"compare", saved(uploaded(), "a.json"), saved(edited, "b.json")});
  EXPECT_EQ(compare.status, 1);
  EXPECT_THAT(compare.out, HasSubstr("(flow_damping_value): 1.00 s (1.0) | 1.00 s (1.0000001)"));
}

// Another unit: each side's values are shown in its own side's unit, and a range converted with its unit
// is no difference; the electrode (a value read only to decide others) is shown apart from the
// configuration.
TEST_F(Compare, EachSideIsShownUnderItsOwnValuesAndContextApart) {
  Json edited = uploaded();
  const int electrode = edited["values"]["sensor_empty_pipe_electrode"]["value"].get<int>();
  edited["values"]["sensor_empty_pipe_electrode"]["value"] = electrode == 0 ? 1 : 0;
  const std::string b = with_unit(saved(edited, "b.json"), "flow_units=16");
  ProgramRun compare = qirhost({"compare", saved(uploaded(), "a.json"), b, "--json"});
  EXPECT_EQ(compare.status, 1) << compare.err;
  const Json result = Json::parse(compare.out);
  std::vector<std::string> names;
  for (const auto& difference : result["differences"]) names.push_back(difference["name"]);
  EXPECT_THAT(names, ElementsAre("flow_units", "sensor_empty_pipe_electrode"));
  EXPECT_EQ(result["differences"][0]["menu"], "System Units");
  EXPECT_EQ(result["differences"][0]["context"], false);
  EXPECT_EQ(result["differences"][1]["context"], true);
  EXPECT_NE(result["differences"][0]["a"]["text"], result["differences"][0]["b"]["text"]);

  ProgramRun text = qirhost({"compare", saved(uploaded(), "a.json"), b});
  const auto lines = lines_of(text.out);
  ASSERT_GE(lines.size(), 5u) << text.out;
  EXPECT_EQ(lines[1], "[System Units]");
  EXPECT_THAT(lines[3], HasSubstr("[Context"));
}

TEST_F(Compare, JsonCarriesEverySideOfEveryDifference) {
  Json edited = uploaded();
  edited["values"]["flow_damping_value"]["value"] = 2.5;
  edited["device"]["device_id"] = 42;
  ProgramRun compare = qirhost({"compare", saved(edited, "a.json"), "device", "--json"});
  EXPECT_EQ(compare.status, 1) << compare.err;
  const Json result = Json::parse(compare.out);
  EXPECT_THAT(object_keys(result), ElementsAre("equal", "a", "b", "identity", "differences", "not_in_effect"));
  EXPECT_EQ(result["equal"], false);
  EXPECT_EQ(result["b"], "device");
  EXPECT_EQ(result["identity"], Json::parse(R"json([{"key": "device_id", "label": "Device ID", "a": 42, "b": )json" +
                                            uploaded()["device"]["device_id"].dump() + "}]"));
  ASSERT_EQ(result["differences"].size(), 1u);
  EXPECT_EQ(result["differences"][0], Json::parse(R"json({"name": "flow_damping_value", "label": "PV Damp",
      "menu": "Current Output", "context": false,
      "a": {"value": 2.5, "text": "2.50", "unit": "s"}, "b": {"value": 1.0, "text": "1.00", "unit": "s"}})json"));

  ProgramRun same = qirhost({"compare", saved(uploaded(), "same.json"), "device", "--json"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(Json::parse(same.out)["equal"], true);
  EXPECT_EQ(Json::parse(same.out)["differences"], Json::array());
}

// In another language: the component's labels, menus and value texts in it, the host's own words in German;
// the identity labelled as the component labels those values.
TEST_F(Compare, InTheLanguageAsked) {
  Json edited = uploaded();
  edited["values"]["flow_damping_value"]["value"] = 3.5;
  edited["device"]["device_id"] = 42;
  const std::string a = saved(uploaded(), "a.json"), b = with_unit(saved(edited, "b.json"), "flow_units=17");
  ProgramRun german = qirhost({"compare", a, b, "--lang", "de"});
  EXPECT_EQ(german.status, 1) << german.err;
  EXPECT_THAT(lines_of(german.out),
              ElementsAre(HasSubstr("a.json, B: "), "[Identität]",
                          "  Geräte-ID (device.device_id): " + uploaded()["device"]["device_id"].dump() + " | 42",
                          "[System-Einheiten]", "  Einh Durchfl (flow_units): Cum/h (19) | L/min (17)",
                          "[Stromausgang]", "  Dämpfung PV (flow_damping_value): 1.00 s | 3.50 s", "3 Unterschiede"));

  ProgramRun japanese = qirhost({"compare", a, b, "--lang", "kt", "--json"});
  const Json result = Json::parse(japanese.out);
  EXPECT_EQ(result["identity"][0]["label"], "debaisu ID");
  EXPECT_EQ(result["differences"][1]["label"], "PV dannpinngu");

  EXPECT_THAT(qirhost({"compare", a, a, "--lang", "de"}).out, HasSubstr("keine Unterschiede zwischen"));
  ProgramRun unknown = qirhost({"compare", a, b, "--lang", "es"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown language es"));
}

// A device side that cannot be read is no difference: exit status 4, nothing on standard output.
struct UnreadCase {
  const char* name;
  std::vector<std::string> device;
  const char* said;
};

class CompareUnreadDevice : public Compare, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(CompareUnreadDevice, EndsWithStatusFour) {
  std::vector<std::string> args = {"compare", saved(uploaded(), "ft-101.json"), "device"};
  args.insert(args.end(), GetParam().device.begin(), GetParam().device.end());
  ProgramRun compare = qirhost(args);
  EXPECT_EQ(compare.status, 4) << compare.err;
  EXPECT_EQ(compare.out, "");
  EXPECT_THAT(compare.err, HasSubstr(GetParam().said));
}

INSTANTIATE_TEST_SUITE_P(Devices, CompareUnreadDevice,
                         ::testing::Values(UnreadCase{"Silent", {"--sim-silent", "0"}, "no answer"},
                                           UnreadCase{"SilentMidway", {"--sim-silent", "144"}, "not read"},
                                           UnreadCase{
                                               "OfAnotherType", {"--sim-set", "device_type=5"}, "is of another type"}),
                         [](const ::testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.name); });

// Bad input is found before the device is asked anything: no capture file is even opened.
struct BadCompareCase {
  const char* name;
  std::function<std::vector<std::string>(const std::string& good, const std::string& folder)> args;
  const char* said;
};

class CompareBadInput : public Compare, public ::testing::WithParamInterface<BadCompareCase> {};

TEST_P(CompareBadInput, IsStatusTwoAndNothingIsSent) {
  const std::string capture = (folder_.path() / "compare.pcap").string();
  auto args = GetParam().args(saved(uploaded(), "good.json"), folder_.path().string());
  args.insert(args.end(), {"--pcap", capture});
  ProgramRun compare = qirhost(args);
  EXPECT_EQ(compare.status, 2) << compare.err;
  EXPECT_EQ(compare.out, "");
  EXPECT_THAT(compare.err, HasSubstr(GetParam().said));
  EXPECT_FALSE(std::filesystem::exists(capture));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CompareBadInput,
    ::testing::Values(BadCompareCase{"NoSuchFile",
                                     [](const std::string&, const std::string& folder) {
                                       return std::vector<std::string>{"compare", folder + "/none.json", "device"};
                                     },
                                     "cannot read the data set"},
                      BadCompareCase{"NotADataSet",
                                     [](const std::string&, const std::string& folder) {
                                       std::ofstream(folder + "/notes.json") << "{\"format\": \"notes\"}";
                                       return std::vector<std::string>{"compare", "device", folder + "/notes.json"};
                                     },
                                     "notes.json: format: expected \"qirhost-dataset\""},
                      BadCompareCase{
                          "AnUnknownVariable",
                          [](const std::string& good, const std::string& folder) {
                            Json file = Json::parse(std::ifstream(good));
                            file["values"]["flow_dampening"] = {{"value", 1.0}, {"text", "1"}, {"unit", nullptr}};
                            std::ofstream(folder + "/typo.json") << file.dump();
                            return std::vector<std::string>{"compare", good, folder + "/typo.json"};
                          },
                          "the component has no variable named flow_dampening"},
                      BadCompareCase{"BothSidesTheDevice",
                                     [](const std::string&, const std::string&) {
                                       return std::vector<std::string>{"compare", "device", "device"};
                                     },
                                     "compare reads one device"}),
    [](const ::testing::TestParamInfo<BadCompareCase>& info) { return std::string(info.param.name); });

// The job both front ends start: the device is read only for an empty side, after the files; what fails
// in reading it is the device side's, a bad device option stays the engineer's.
TEST_F(Compare, TheJobReadsTheDeviceOnlyForTheEmptySideAndTellsItsFailureApart) {
  auto host = qirhost::open_session(engine_options());
  qirhart::SessionDefinitions definitions(*host);
  const qirhost::DataSet file = qirhost::read_data_set(uploaded().dump(), definitions);
  int reads = 0;
  const auto device = [&] {
    ++reads;
    return file;
  };
  EXPECT_TRUE(qirhost::compare_configurations(*host, std::nullopt, file, device, "en").equal());
  EXPECT_TRUE(qirhost::compare_configurations(*host, file, file, device, "en").equal());
  EXPECT_EQ(reads, 1);
  EXPECT_THROW(qirhost::compare_configurations(*host, std::nullopt, std::nullopt, device, "en"), qirhost::BadInput);

  const auto silent = []() -> qirhost::DataSet { throw qirhost::UploadFailure("command 144: no answer"); };
  try {
    qirhost::compare_configurations(*host, file, std::nullopt, silent, "en");
    ADD_FAILURE() << "a device that did not answer was compared";
  } catch (const qirhost::DeviceSideUnread& unread) {
    EXPECT_STREQ(unread.what(), "command 144: no answer");
  }
  const auto bad_option = []() -> qirhost::DataSet { throw qirhost::BadInput("bad device option"); };
  EXPECT_THROW(qirhost::compare_configurations(*host, file, std::nullopt, bad_option, "en"), qirhost::BadInput);
}

// Ctrl-C while the device is read is the engineer's stop, not an unread device: the signal's status.
TEST_F(Compare, AnInterruptStopsReadingTheDeviceWithTheSignalsStatus) {
  Served served(false, {"--sim-delay", "144=300"});
  InteractiveProgram compare(
      qirhost_command({"compare", saved(uploaded(), "ft-101.json"), "device", "--device", served.url}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  compare.signal(SIGINT);
  const ProgramRun run = compare.finish();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, ::testing::StartsWith("qirhost: interrupted: the upload stopped before reading "));
}

// The device on the network: an upload from it, edited, differs from it; a fresh upload does not.
TEST_F(Compare, AServedDeviceOverHartIp) {
  Served served(false);
  ASSERT_THAT(served.url, ::testing::StartsWith("hart-ip://"));
  ProgramRun upload = qirhost({"upload", "--device", served.url});
  ASSERT_EQ(upload.status, 0) << upload.err;
  const std::string file = saved(Json::parse(upload.out), "served.json");
  ProgramRun same = qirhost({"compare", file, "device", "--device", served.url});
  EXPECT_EQ(same.status, 0) << same.err << same.out;

  Json edited = Json::parse(upload.out);
  edited["values"]["flow_damping_value"]["value"] = 4.0;
  ProgramRun differs = qirhost({"compare", saved(edited, "edited.json"), "device", "--device", served.url});
  EXPECT_EQ(differs.status, 1) << differs.err;
  EXPECT_THAT(differs.out, HasSubstr("(flow_damping_value): 4.00 s | 1.00 s"));
}

// The rule itself, on the component's own variable definitions.
TEST(CompareRule, SinglePrecisionAndPackedAscii) {
  auto& definitions = component_definitions();
  const hart::ValueStore none;
  const auto damping = definitions.variable(L"flow_damping_value", none);
  const auto tag = definitions.variable(L"tag", none);
  ASSERT_TRUE(damping && tag);
  EXPECT_TRUE(qirhost::same_as_stored(*damping, 0.1, static_cast<double>(0.1f)));
  EXPECT_FALSE(qirhost::same_as_stored(*damping, 0.1, 0.1000001));
  EXPECT_FALSE(qirhost::same_as_stored(*damping, 0.1, host::Variant{}));
  EXPECT_TRUE(qirhost::same_as_stored(*tag, host::WText(L"ft 7 "), host::WText(L"FT 7")));
  EXPECT_FALSE(qirhost::same_as_stored(*tag, host::WText(L" FT7"), host::WText(L"FT7"))) << "leading blanks count";
}

}  // namespace
}  // namespace qirtest
