// A data set's values judged as the component judges a value written online: under the data set's own
// values. A value it would refuse makes the file bad input naming the variable and what it accepts; a value
// that is not valid under the data set's values, and a context value, are kept as read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "qirhart/text.h"
#include "tests/dataset/component_definitions.h"
#include "tools/qirhost/engine/dataset/component_value_check.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirtest {
namespace {

using qirhost::DataSetError;
using qirhost::Json;
using ::testing::HasSubstr;

// One range in Cum/h; the second range is not valid while the device measures with one range.
Json one_range_file() {
  // Parsed anew on each call, so a test may change its copy freely. Each value is acceptable as it
  // stands, and flow_range_switch at 0 is what makes flow_range2_value not valid.
  return Json::parse(R"json({
    "format": "qirhost-dataset", "version": 1, "created": "2026-12-13T10:00:00Z", "source": "offline",
    "component": {"library": "QIRKAL_H7E520101", "version": " 1.4.188.39"},
    "device": {"manufacturer_id": 126, "device_type": 82, "device_id": 1193046, "tag": "FT-101",
               "universal_revision": 5, "transmitter_revision": 1, "software_revision": 2},
    "values": {
      "flow_units": {"value": 19, "text": "Cum/h (19)", "unit": null},
      "flow_range1_value": {"value": 60.0, "text": "60", "unit": "Cum/h"},
      "flow_range_switch": {"value": 0, "text": "", "unit": null},
      "flow_range2_value": {"value": 30.0, "text": "30", "unit": "Cum/h"},
      "flow_damping_value": {"value": 1.0, "text": "1.00", "unit": "s"},
      "tag": {"value": "FT-101", "text": "FT-101", "unit": null},
      "date": {"value": "2026-01-31", "text": "2026-01-31", "unit": null},
      "sensor_empty_pipe_electrode": {"value": 1, "text": "Yes (1)", "unit": null, "context": true}}})json");
}

// Gives a reference into the file, so an assignment to the result changes the file itself. A name
// that is not there would be added, not reported, so it has to be spelled as in one_range_file.
Json& checked_value(Json& file, const char* name) { return file["values"][name]["value"]; }

// Turns the file back into text first, so that it takes the same way through the reader as a file
// from disk. The data set is dropped; callers only look at whether DataSetError is thrown.
void read_checked(const Json& file) { qirhost::read_data_set(file.dump(), component_definitions()); }

// The starting point for the tests below: since the unchanged file is accepted, a refusal there
// comes from the one change the test made.
TEST(DataSetValues, AGoodFileIsAccepted) { EXPECT_NO_THROW(read_checked(one_range_file())); }

// One way to spoil the good file. name ends the test's name, change edits the file in place, and
// message is a part of the error text, so long lists of accepted values need not be given in full.
struct RefusedValue {
  const char* name;
  std::function<void(Json&)> change;
  const char* message;
};

class RefusedDataSetValue : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(RefusedDataSetValue, NamesTheVariableAndWhatItAccepts) {
  Json file = one_range_file();
  GetParam().change(file);
  try {
    // FAIL leaves the test at once when nothing was thrown. An exception of another type is not
    // caught here and GoogleTest reports it as a failure.
    read_checked(file);
    FAIL() << "read without complaint";
  } catch (const DataSetError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

// clang-format off
const RefusedValue kRefusedValues[] = {
    {"BelowItsRange", [](Json& f) { checked_value(f, "flow_damping_value") = 0.001; },
     "values.flow_damping_value: flow_damping_value must be between 0.01 and 100 s"},
    {"AboveItsRange", [](Json& f) { checked_value(f, "flow_damping_value") = 500; },
     "values.flow_damping_value: flow_damping_value must be between 0.01 and 100 s"},
    {"RangeInTheFilesUnit", [](Json& f) { checked_value(f, "flow_range1_value") = -5; },
     "values.flow_range1_value: flow_range1_value must be at least 0 Cum/h"},
    {"NoEntryOfItsEnumeration", [](Json& f) { checked_value(f, "flow_units") = 7; },
     "values.flow_units: flow_units must be one of 24 \"L/s\""},
    {"TextTooLong", [](Json& f) { checked_value(f, "tag") = "FT-101-NORTH"; },
     "values.tag: tag holds at most 8 characters (12 given)"},
    {"CharacterPackedAsciiDoesNotCarry", [](Json& f) { checked_value(f, "tag") = "FT{101"; },
     "values.tag: tag holds only space, digits, capital letters"},
    {"DateThatDoesNotExist", [](Json& f) { checked_value(f, "date") = "2026-02-29"; },
     "values.date.value: expected a date YYYY-MM-DD"},
    {"FloatNaNWrittenAsNull", [](Json& f) { checked_value(f, "flow_damping_value") = nullptr; },
     "values.flow_damping_value.value: expected a number (flow_damping_value is a floating-point value), found null"},
    // Valid in dual-range mode, the second range is judged like the first.
    {"SecondRangeOnceValid", [](Json& f) { checked_value(f, "flow_range_switch") = 1; checked_value(f, "flow_range2_value") = -5; },
     "values.flow_range2_value: flow_range2_value must be at least 0 Cum/h"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Values, RefusedDataSetValue, ::testing::ValuesIn(kRefusedValues),
                         [](const ::testing::TestParamInfo<RefusedValue>& info) {
                           return std::string(info.param.name);
                         });

// The same -5 is refused in SecondRangeOnceValid above. The only difference is flow_range_switch,
// which is 0 here and 1 there.
TEST(DataSetValues, AValueNotValidUnderTheDataSetsValuesIsKept) {
  Json file = one_range_file();
  checked_value(file, "flow_range2_value") = -5;  // one range: the second is not the device's concern
  EXPECT_NO_THROW(read_checked(file));
}

TEST(DataSetValues, AContextValueIsCheckedForItsTypeOnly) {
  Json file = one_range_file();
  // 99 is a number like the 1 it replaces, so it passes whatever it means. The text in the second
  // half has the wrong type and is refused, context or not.
  checked_value(file, "sensor_empty_pipe_electrode") = 99;
  EXPECT_NO_THROW(read_checked(file));
  checked_value(file, "sensor_empty_pipe_electrode") = "Yes";
  EXPECT_THROW(read_checked(file), DataSetError);
}

TEST(DataSetValues, JudgingLeavesTheSessionsValuesAsTheyWere) {
  // A cast to a reference throws when the type does not fit, so the test fails here and does not
  // go on without a session.
  auto& definitions = dynamic_cast<qirhart::SessionDefinitions&>(component_definitions());
  // A copy, taken before the read. A reference would follow the session and compare equal to
  // itself at the end.
  const hart::ValueStore before = definitions.session().values();
  Json file = one_range_file();
  // Makes the second range valid, so its 30 Cum/h is judged as well, under a switch value that
  // comes from the file.
  checked_value(file, "flow_range_switch") = 1;
  read_checked(file);
  EXPECT_EQ(definitions.session().values().all(), before.all());
}

TEST(DataSetValues, VerdictsSayWhatIsNotValid) {
  Json file = one_range_file();
  checked_value(file, "flow_range2_value") = -5;
  // The read succeeds with -5 in it because the value is not valid in this file. The verdicts are
  // then asked for separately, on the data set that was read.
  const qirhost::DataSet data_set = qirhost::read_data_set(file.dump(), component_definitions());
  const auto verdicts = qirhost::judge_values(data_set, component_definitions());
  // One verdict for each value, the context value included: eight for this file.
  ASSERT_EQ(verdicts.size(), data_set.values.size());
  for (const auto& verdict : verdicts) {
    // Not valid and refused are different answers. flow_range2_value is the only one not valid,
    // and yet it has no refusal text, just like the values that are in order.
    EXPECT_EQ(verdict.valid, verdict.name != L"flow_range2_value") << qirhart::utf8(verdict.name);
    EXPECT_EQ(verdict.refusal, std::nullopt) << qirhart::utf8(verdict.name);
  }
}

}  // namespace
}  // namespace qirtest
