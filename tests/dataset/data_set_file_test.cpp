// The data set file: what the writer writes reads back as it was, and a file of the wrong shape is refused
// with a message that names the key or variable and what was expected there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "tests/dataset/component_definitions.h"
#include "tests/support/printable.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirtest {
namespace {

using qirhost::DataSet;
using qirhost::DataSetError;
using qirhost::Json;
using ::testing::HasSubstr;

// A data set of each kind of value: float, enumeration, text, date, and a context value.
Json good_file() {
  // Base for both tables of bad input, so its exact contents matter. TheGoodFileReadsInItsOwnOrder
  // indexes the five values by position. The edits in kBadTexts replace the first match in the
  // text: "value": 1.0 must first occur in flow_damping_value and "value": 19 in flow_units, or a
  // case would damage another entry than the one its message names.
  return Json::parse(R"json({
    "format": "qirhost-dataset", "version": 1, "created": "2026-12-13T10:00:00Z", "source": "device",
    "component": {"library": "QIRKAL_H7E520101", "version": " 1.4.188.39"},
    "device": {"manufacturer_id": 126, "device_type": 82, "device_id": 1193046, "tag": "FT-101",
               "universal_revision": 5, "transmitter_revision": 1, "software_revision": 2},
    "values": {
      "flow_damping_value": {"value": 1.0, "text": "1.00", "unit": "s"},
      "flow_units": {"value": 19, "text": "Cum/h (19)", "unit": null},
      "tag": {"value": "FT-101", "text": "FT-101", "unit": null},
      "date": {"value": "2026-01-31", "text": "2026-01-31", "unit": null},
      "sensor_empty_pipe_electrode": {"value": 1, "text": "Yes (1)", "unit": null, "context": true}}})json");
}

// The read values are checked by position, so this fails if the reader sorts them by name or
// groups the context values.
TEST(DataSetFile, TheGoodFileReadsInItsOwnOrder) {
  const DataSet read = qirhost::read_data_set(good_file().dump(), component_definitions());
  EXPECT_EQ(read.created, "2026-12-13T10:00:00Z");
  EXPECT_EQ(read.source, "device");
  EXPECT_EQ(read.component_version, " 1.4.188.39");
  EXPECT_EQ(read.device.device_id, 1193046);
  EXPECT_EQ(read.device.tag, "FT-101");
  // An assertion that ends the test, because the lines below index up to values[4].
  ASSERT_EQ(read.values.size(), 5u);
  EXPECT_EQ(read.values[0].name, L"flow_damping_value");
  EXPECT_EQ(read.values[0].value, host::Variant(1.0));
  EXPECT_EQ(read.values[0].unit, "s");
  // The alternative held counts as well as the number: an enumeration comes back as a 32-bit
  // integer, while the damping above comes back as a double.
  EXPECT_EQ(read.values[1].value, host::Variant(std::int32_t{19}));
  EXPECT_EQ(read.values[1].unit, std::nullopt);
  // A date is held as text, in the same YYYY-MM-DD form as in the file.
  EXPECT_EQ(read.values[3].value, host::Variant(host::WText(L"2026-01-31")));
  // The date's entry has no "context" key, and a missing key reads as false. Only the electrode's
  // entry sets it.
  EXPECT_FALSE(read.values[3].context);
  EXPECT_TRUE(read.values[4].context);
}

// Tolerance is tested at two levels: beside the top-level keys and inside a value's own object. It
// does not extend to names directly under "values", which must be variables of the component; the
// UnknownVariable case below shows such a name refused.
TEST(DataSetFile, KeysItDoesNotKnowAreLeftForLaterVersions) {
  Json file = good_file();
  file["comment"] = "taken before the pump was changed";
  file["values"]["flow_units"]["valid"] = true;
  EXPECT_NO_THROW(qirhost::read_data_set(file.dump(), component_definitions()));
}

// One way to spoil the good file. The name becomes the last part of the test's name, so it must be
// unique in the table and made of letters and digits.
struct BadFile {
  const char* name;
  // Edits a fresh copy of good_file() in place, so no case sees the change made by another.
  std::function<void(Json&)> change;
  // Matched as a substring: a case may give just the start of the message and leave out the part
  // that quotes what was found.
  const char* message;
};

class BadDataSetFile : public ::testing::TestWithParam<BadFile> {};

// The changed file goes through dump() and is read as text, the way a real file would be. Just
// DataSetError is caught here; an exception of another type leaves the test body and is reported
// by GoogleTest as a failure.
TEST_P(BadDataSetFile, IsRefusedNamingWhereAndWhat) {
  Json file = good_file();
  GetParam().change(file);
  try {
    qirhost::read_data_set(file.dump(), component_definitions());
    FAIL() << "read without complaint";
  } catch (const DataSetError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    // Messages quote pieces of the file, which may hold control characters. They must come out
    // escaped: the ESC byte in a tag appears as the four characters \x1b, so printing the message
    // cannot drive a terminal.
    EXPECT_TRUE(printable_ascii(error.what())) << error.what();
  }
}

// Returns a reference into the file, so assigning to it changes the file. Indexing a non-const
// Json creates a missing key, so a misspelt variable name would add a new entry instead of failing
// here.
Json& value_of(Json& file, const char* name) { return file["values"][name]["value"]; }

// Each case makes one change, so the expected message can have one cause. The numbers sit at or
// past a limit: 5000000000 exceeds the 32-bit maximum 2147483647; 18446744073709551615 is 2^64-1,
// which would turn into -1 if forced into a signed 64-bit integer; 16777216 is one above the
// largest 24-bit device ID, 16777215; and 1e39 is an ordinary double but lies above the
// single-precision maximum of about 3.4e38.
const BadFile kBadFiles[] = {
    {"NotAnObject", [](Json& f) { f = Json::array(); }, "the data set: expected a JSON object, found array"},
    {"OtherFormat", [](Json& f) { f["format"] = "qirhost-report"; },
     "format: expected \"qirhost-dataset\", found string \"qirhost-report\""},
    {"LaterVersion", [](Json& f) { f["version"] = 2; }, "version: expected 1, found number 2"},
    {"VersionAsText", [](Json& f) { f["version"] = "1"; }, "version: expected 1, found string \"1\""},
    {"NoCreated", [](Json& f) { f.erase("created"); }, "the data set: the key \"created\" is missing"},
    {"CreatedNotUtc", [](Json& f) { f["created"] = "2026-12-13 10:00"; }, "created: expected a UTC time"},
    {"UnknownSource", [](Json& f) { f["source"] = "file"; }, "source: expected \"device\" or \"offline\""},
    {"ComponentNotAnObject", [](Json& f) { f["component"] = "QIRKAL_H7E520101"; },
     "component: expected an object, found string"},
    {"DeviceIdAsText", [](Json& f) { f["device"]["device_id"] = "1193046"; },
     "device.device_id: expected a whole number, found string"},
    {"NoTag", [](Json& f) { f["device"].erase("tag"); }, "device: the key \"tag\" is missing"},
    {"DeviceOfAnotherMaker", [](Json& f) { f["device"]["manufacturer_id"] = 38; },
     "device.manufacturer_id: expected 126"},
    {"DeviceOfAnotherType", [](Json& f) { f["device"]["device_type"] = 5; }, "device.device_type: expected 82"},
    {"ValuesNotAnObject", [](Json& f) { f["values"] = Json::array(); }, "values: expected an object, found array"},
    {"UnknownVariable",
     [](Json& f) {
       // The entry also lacks "text" and "unit", yet the message expected is about the name.
       f["values"]["flow_speed"] = {{"value", 1}};
     },
     "values.flow_speed: the component has no variable named flow_speed"},
    {"VariableNamedInAnotherCase",
     [](Json& f) {
       // 19 is a valid value for flow_units, so the capitals in the name are what gets it refused:
       // names are matched case-sensitively.
       f["values"]["Flow_Units"] = {{"value", 19}};
     },
     "values.Flow_Units: the component has no variable named Flow_Units"},
    {"ValueNotAnObject", [](Json& f) { f["values"]["flow_units"] = 19; },
     "values.flow_units: expected an object with \"value\", found number 19"},
    {"NoValue", [](Json& f) { f["values"]["flow_units"].erase("value"); },
     "values.flow_units: the key \"value\" is missing"},
    {"TextForAFloat", [](Json& f) { value_of(f, "flow_damping_value") = "1.0"; },
     "values.flow_damping_value.value: expected a number (flow_damping_value is a floating-point value)"},
    {"NullForAFloat", [](Json& f) { value_of(f, "flow_damping_value") = nullptr; },
     "values.flow_damping_value.value: expected a number (flow_damping_value is a floating-point value), found null"},
    {"FractionForAnEnumeration", [](Json& f) { value_of(f, "flow_units") = 19.5; },
     "values.flow_units.value: expected a whole number (flow_units is an enumeration)"},
    {"EntryTextForAnEnumeration", [](Json& f) { value_of(f, "flow_units") = "Cum/h"; },
     "values.flow_units.value: expected a whole number (flow_units is an enumeration), found string"},
    {"WholeNumberBeyond32Bits", [](Json& f) { value_of(f, "flow_units") = 5000000000LL; },
     "values.flow_units.value: expected a whole number"},
    {"WholeNumberBeyond64Bits", [](Json& f) { value_of(f, "flow_units") = 18446744073709551615ULL; },
     "values.flow_units.value: expected a whole number"},
    {"DeviceIdBeyond32Bits", [](Json& f) { f["device"]["device_id"] = 18446744073709551615ULL; },
     "device.device_id: expected a whole number"},
    {"DeviceIdNegative", [](Json& f) { f["device"]["device_id"] = -5; },
     "device.device_id: expected a whole number from 0 to 16777215, found number -5"},
    {"DeviceIdBeyond24Bits", [](Json& f) { f["device"]["device_id"] = 16777216; },
     "device.device_id: expected a whole number from 0 to 16777215, found number 16777216"},
    {"RevisionBeyondAByte", [](Json& f) { f["device"]["universal_revision"] = 256; },
     "device.universal_revision: expected a whole number from 0 to 255"},
    {"TagWithATerminalsControl", [](Json& f) { f["device"]["tag"] = "FT\x1b[2J"; },
     "device.tag: expected a tag of printable characters, at most 32, found string \"FT\\x1b[2J\""},
    {"TextWithATerminalsControl", [](Json& f) { value_of(f, "tag") = "FT\x1b[2J"; },
     "values.tag: tag holds only space, digits, capital letters and the signs"},
    {"FloatBeyondSinglePrecision", [](Json& f) { value_of(f, "flow_damping_value") = 1e39; },
     "values.flow_damping_value.value: expected a number within single precision"},
    {"UnknownVariableNamedWithAnEscape",
     [](Json& f) {
       // A plain name stands bare in the path, as in values.flow_speed. One with control
       // characters is put in quotes and escaped, both in the path and in the sentence after it.
       f["values"]["\x1b[31mred"] = {{"value", 1}};
     },
     "values.\"\\x1b[31mred\": the component has no variable named \"\\x1b[31mred\""},
    {"UnitWithAnEscape",
     [](Json& f) {
       // The good file has no flow_range1_value, so this adds one. A range's unit is not free
       // text: it is checked against the unit that flow_units selects, here entry 19, Cum/h. The
       // value 60.0 is given so that the unit is what is refused.
       f["values"]["flow_range1_value"] = {{"value", 60.0}, {"unit", "\x1b]0;x\x07"}};
     },
     "values.flow_range1_value.unit: \"\\x1b]0;x\\x07\" is not the unit flow_units holds"},
    {"NumberForAText", [](Json& f) { value_of(f, "tag") = 101; },
     "values.tag.value: expected a text (tag is a text), found number 101"},
    {"DateOfAnotherForm", [](Json& f) { value_of(f, "date") = "31.01.2026"; },
     "values.date.value: expected a date YYYY-MM-DD (date is a date), found string \"31.01.2026\""},
    {"DateThatDoesNotExist", [](Json& f) { value_of(f, "date") = "2026-02-30"; },
     "values.date.value: expected a date YYYY-MM-DD"},
    {"DateAsNumber", [](Json& f) { value_of(f, "date") = 20260131; }, "values.date.value: expected a date YYYY-MM-DD"},
    {"DateHartCannotCarry", [](Json& f) { value_of(f, "date") = "1899-12-31"; },
     "values.date.value: date \"1899-12-31\" cannot travel"},
    {"UnitNotAText", [](Json& f) { f["values"]["flow_damping_value"]["unit"] = 1; },
     "values.flow_damping_value.unit: expected a text or null"},
    {"ContextNotABoolean", [](Json& f) { f["values"]["sensor_empty_pipe_electrode"]["context"] = "yes"; },
     "values.sensor_empty_pipe_electrode.context: expected true or false"},
};

// The case name ends the full test name, which allows one case to be run by filter, for example
// Shape/BadDataSetFile.IsRefusedNamingWhereAndWhat/NoTag.
INSTANTIATE_TEST_SUITE_P(Shape, BadDataSetFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// What only the file's text can hold: a key twice, a number no double holds, nesting, bytes of no JSON.
struct BadText {
  const char* name;
  // Works on the serialized text, not on a Json object, because an object cannot hold the same key
  // twice, nor an unparsable value.
  std::function<std::string(std::string)> change;
  const char* message;
};

class BadDataSetText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadDataSetText, IsRefusedNamingTheKeyWithoutEchoingTheFile) {
  try {
    // dump(1) puts each key on its own line with one space after the colon. The search strings in
    // kBadTexts rely on that space; the compact dump() would write "value":19 and they would not
    // be found.
    qirhost::read_data_set(GetParam().change(good_file().dump(1)), component_definitions());
    FAIL() << "read without complaint";
  } catch (const DataSetError& error) {
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    EXPECT_TRUE(printable_ascii(error.what())) << error.what();
  }
}

// TEXT with the first FROM replaced by TO.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Needs FROM to be present: otherwise find gives npos and replace throws std::out_of_range, so a
  // search string that no longer fits good_file() fails its test instead of passing the text on
  // unchanged.
  return text.replace(text.find(from), from.size(), to);
}

const BadText kBadTexts[] = {
    {"AVariableGivenTwice",
     [](std::string t) {
       // The raw string uses the delimiter x because its text contains a closing parenthesis
       // followed by a quote, in "L/min (17)", which would end a plain raw string. The new
       // flow_units (17) comes before the original (19), and the file must be refused rather than
       // one of the two values chosen.
       return replaced(t, "\"values\": {", R"x("values": {"flow_units": {"value": 17, "text": "L/min (17)"},)x");
     },
     "values: the key \"flow_units\" is given twice"},
    {"AKeyOfAValueGivenTwice",
     [](std::string t) { return replaced(t, "\"value\": 19", "\"value\": 19, \"value\": 17"); },
     "values.flow_units: the key \"value\" is given twice"},
    {"ANumberNoDoubleHolds", [](std::string t) { return replaced(t, "\"value\": 1.0", "\"value\": 1e999"); },
     "values.flow_damping_value.value: a number too large to be held"},
    {"NestedArraysAsAValue",
     [](std::string t) {
       // The brackets balance, so this is well-formed JSON that is refused for its nesting, not
       // its syntax. The expected path shows the first two levels, and the reader has to return an
       // error despite a depth of 100000.
       return replaced(t, "\"value\": 19", "\"value\": " + std::string(100000, '[') + std::string(100000, ']'));
     },
     "values.flow_units.value[0][0]"},
    {"BytesOfNoJson", [](std::string t) { return replaced(t, "\"tag\": \"FT-101\"", "\"tag\": \x1b[2J"); },
     "device.tag: syntax error at line"},
};

INSTANTIATE_TEST_SUITE_P(Text, BadDataSetText, ::testing::ValuesIn(kBadTexts),
                         [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

// Text cut off after a comma and empty text must both surface as DataSetError, the one type the
// tests above catch, and not as the JSON library's own parse exception.
TEST(DataSetFile, TextThatIsNoJsonIsRefused) {
  EXPECT_THROW(qirhost::read_data_set("{\"format\": \"qirhost-dataset\",", component_definitions()), DataSetError);
  EXPECT_THROW(qirhost::read_data_set("", component_definitions()), DataSetError);
}

TEST(DataSetFile, WhatIsWrittenReadsBackTheSame) {
  DataSet written;
  // Uses the real clock, so the test also shows that utc_timestamp writes a form which the
  // reader's check of "created" accepts.
  written.created = qirhost::utc_timestamp(std::chrono::system_clock::now());
  written.source = "offline";
  written.component_library = "QIRKAL_H7E520101";
  written.component_version = " 1.4.188.39";
  // Positional, in the order of the "device" keys in good_file(). 126 and 82 are required: the
  // reader refuses another manufacturer or device type.
  written.device = {126, 82, 1193046, "FT-101", 5, 1, 2};
  // The float as the device holds it, in single precision.
  written.values = {{L"flow_damping_value", static_cast<double>(0.1f), "0.10", "s", false},
                    {L"flow_units", std::int32_t{19}, "Cum/h (19)", std::nullopt, false},
                    {L"descriptor", host::WText(L"LINE 4"), "LINE 4", std::nullopt, false},
                    {L"date", host::WText(L"2025-03-01"), "2025-03-01", std::nullopt, false},
                    {L"sensor_empty_pipe_electrode", std::int32_t{1}, "Yes (1)", std::nullopt, true}};
  // 0.1f widened to double is about 0.10000000149, which the writer must shorten to the fewest
  // digits that still give the same single-precision number.
  const std::string text = qirhost::data_set_text(written);
  // The engineer's 0.1, not the double nearest to the single-precision number.
  EXPECT_THAT(text, HasSubstr("\"value\": 0.1,"));

  // The text now says 0.1, which parses to the double 0.1 and not to the 0.10000000149 that was
  // written. The first value is therefore compared below after narrowing to float, where both are
  // 0.1f.
  const DataSet read = qirhost::read_data_set(text, component_definitions());
  EXPECT_EQ(read.created, written.created);
  EXPECT_EQ(read.source, written.source);
  EXPECT_EQ(read.component_library, written.component_library);
  EXPECT_EQ(read.component_version, written.component_version);
  EXPECT_EQ(read.device.device_id, written.device.device_id);
  EXPECT_EQ(read.device.tag, written.device.tag);
  EXPECT_EQ(read.device.software_revision, written.device.software_revision);
  ASSERT_EQ(read.values.size(), written.values.size());
  // Compares everything but the value itself, which needs a different rule for the float at index
  // 0.
  for (std::size_t i = 0; i < written.values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.values[i].name, written.values[i].name);
    EXPECT_EQ(read.values[i].text, written.values[i].text);
    EXPECT_EQ(read.values[i].unit, written.values[i].unit);
    EXPECT_EQ(read.values[i].context, written.values[i].context);
  }
  // The float reads back as the same single-precision number; the rest exactly.
  EXPECT_EQ(static_cast<float>(std::get<double>(read.values[0].value)), 0.1f);
  // Starts at 1 to skip the float. Integers and texts have no rounding, so they must match
  // exactly, including the type held.
  for (std::size_t i = 1; i < written.values.size(); ++i) EXPECT_EQ(read.values[i].value, written.values[i].value);
}

}  // namespace
}  // namespace qirtest
