// The one reader of JSON from outside: bounded nesting, one value per key, numbers a double holds, and
// messages that say where without copying what the input holds; the request members by their JSON type.
#include "tools/qirhost/engine/json/json_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/printable.h"
namespace qirtest {
namespace {

using qirhost::Json;
using qirhost::JsonInputError;
using qirhost::read_json;
using ::testing::HasSubstr;

// Balanced brackets with an empty array innermost: a depth of 3 gives [[[]]]. It holds no spaces
// or values, so a compact dump of what was read must give back the very same text.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonInput, ReadsADocumentWithItsKeysInTheirOrder) {
  // The keys stand out of alphabetical order on purpose: a reader that sorted them would give a,
  // b, c. The last number is 2^64 - 1, which a double cannot hold exactly, so it has to stay an
  // integer to be dumped digit for digit.
  const Json read = read_json(R"({"b": 1, "a": [true, null, "x", 2.5, -3, 18446744073709551615], "c": {}})");
  ASSERT_TRUE(read.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : read.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(read["a"].dump(), R"([true,null,"x",2.5,-3,18446744073709551615])");
  EXPECT_EQ(read_json("\"text\""), Json("text"));
  // Exactly at the limit is still accepted; the first refused row below is one level deeper.
  EXPECT_EQ(read_json(nested_arrays(qirhost::kJsonDepthLimit)).dump(), nested_arrays(qirhost::kJsonDepthLimit));
}

// One text the reader must refuse, with the place and the reason its error has to give.
struct RefusedJson {
  const char* name;
  std::string text;
  // Compared whole. Empty means the top of the document, and for a repeated key it is the path of
  // the object that holds it, since the key itself is named in the problem.
  const char* where;
  const char* problem;  // a part of it
};

// Each row of the table below runs as a test of its own.
class RefusedJsonInput : public ::testing::TestWithParam<RefusedJson> {};

TEST_P(RefusedJsonInput, SaysWhereAndWhatInPrintableText) {
  try {
    read_json(GetParam().text);
    FAIL() << "read without complaint";
  } catch (const JsonInputError& error) {
    EXPECT_EQ(error.where(), GetParam().where);
    EXPECT_THAT(error.problem(), HasSubstr(GetParam().problem));
    // Some rows carry an escape character or a byte that is not UTF-8. None of that may reach the
    // message raw, or printing the error could act on a terminal.
    EXPECT_TRUE(printable_ascii(error.what())) << error.what();
  }
}

// Long paths keep their first 40 and last 20 characters around "...", cut without regard to
// brackets: values.x is 8 characters, ten [0] make 38, and "[0" fills the 40. Columns count from
// 1: in the third line of the syntax error row, tru fills columns 8 to 10, so the line's end at
// column 11 is what breaks the word.
const RefusedJson kRefused[] = {
    {"OneLevelTooDeep", nested_arrays(qirhost::kJsonDepthLimit + 1),
     "[0][0][0][0][0][0][0][0][0][0][0][0][0][...0][0][0][0][0][0][0]", "nested deeper than 64 levels"},
    // The nesting that crashed the writers: refused as it is read, long before it is written anywhere.
    {"AHundredThousandLevels", nested_arrays(100000), "[0][0][0][0][0][0][0][0][0][0][0][0][0][...0][0][0][0][0][0][0]",
     "nested deeper than 64 levels"},
    {"DeepInsideAnObject", R"({"values": {"x": )" + nested_arrays(70) + "}}",
     "values.x[0][0][0][0][0][0][0][0][0][0][0...0][0][0][0][0][0][0]", "nested deeper"},
    {"AKeyGivenTwice", R"({"values": {"flow_units": 1, "tag": 2, "flow_units": 3}})", "values",
     "the key \"flow_units\" is given twice"},
    {"AKeyGivenTwiceAtTheTop", R"({"format": 1, "format": 1})", "", "the key \"format\" is given twice"},
    {"ANumberNoDoubleHolds", R"({"values": {"flow_damping_value": {"value": 1e999}}})",
     "values.flow_damping_value.value", "a number too large"},
    {"ANegativeNumberNoDoubleHolds", "[1, -1e400]", "[1]", "a number too large"},
    {"ASyntaxErrorByLineAndColumn", "{\n  \"a\": 1,\n  \"b\": tru\n}", "b", "syntax error at line 3, column 11"},
    {"TheTextEndsEarly", R"({"format": "qirhost-dataset",)", "", "the text ends before the JSON does"},
    {"NothingAtAll", "", "", "the text ends before the JSON does"},
    {"MoreAfterTheDocument", "{} {}", "", "syntax error at line 1, column 4"},
    {"TextThatIsNotUtf8", "{\"a\": \"\xff\"}", "a", "not UTF-8"},
    {"AControlCharacterOutsideAText", "{\"a\": \x1b[31m}", "a", "syntax error"},
    {"AKeyWithAnEscapeGivenTwice", "{\"\\u001b[2J\": 1, \"\\u001b[2J\": 2}", "", "\"\\x1b[2J\" is given twice"},
};

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Input, RefusedJsonInput, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedJson>& info) {
                           return std::string(info.param.name);
                         });

TEST(JsonInput, APathAsDeepAsTheLimitIsShortened) {
  std::string text;
  // Seventy objects are opened and none is closed, so the text is both too deep and unfinished.
  for (int i = 0; i < 70; ++i) text += R"({"level": )";
  try {
    read_json(text);
    FAIL() << "read without complaint";
  } catch (const JsonInputError& error) {
    // Sixty-four of these keys joined by dots would take 383 characters, so a path that was not
    // shortened fails here.
    EXPECT_LE(error.where().size(), 90u) << error.where();
    EXPECT_THAT(error.where(), ::testing::StartsWith("level.level."));
    EXPECT_THAT(error.where(), HasSubstr("..."));
  }
}

// Two hundred thousand keys read in a blink (the time is measured in bench/data_set_bench.cpp).
TEST(JsonInput, ManyKeysAreAllKeptInOrder) {
  std::string text = "{";
  // The comma goes before every key but the first: "k0":0 and then ,"k1":1.
  for (int i = 0; i < 200000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  const Json read = read_json(text);
  // Looking for repeated keys by comparing each one with all before it would take about 20 billion
  // comparisons at this size.
  ASSERT_EQ(read.size(), 200000u);
  EXPECT_EQ(read.begin().key(), "k0");
  EXPECT_EQ(read.back(), 199999);
}

TEST(JsonInputShown, TextFromTheInputIsQuotedEscapedAndCut) {
  EXPECT_EQ(qirhost::quoted_input("FT-101"), "\"FT-101\"");
  EXPECT_EQ(qirhost::quoted_input("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(qirhost::quoted_input("\x1b[2J"), R"("\x1b[2J")");
  // A character beyond ASCII by its code point (U+202E turns the rest of a line around), a stray byte by its value.
  EXPECT_EQ(qirhost::quoted_input("m\xc2\xb3/h \xe2\x80\xae"), R"("m\u00b3/h \u202e")");
  EXPECT_EQ(qirhost::quoted_input("\xc3"), R"("\xc3")");
  // The cut counts the text without its quotes: 40 characters stay, then the dots, and the closing
  // quote is still there.
  EXPECT_EQ(qirhost::quoted_input(std::string(100, 'x')), "\"" + std::string(40, 'x') + "...\"");
  EXPECT_EQ(qirhost::key_for_message("flow_units"), "flow_units");
  // The space is what brings the quotes; a plain name goes into the message bare.
  EXPECT_EQ(qirhost::key_for_message("flow units"), "\"flow units\"");
  EXPECT_EQ(qirhost::key_path("values", "tag"), "values.tag");
}

// A body that is valid JSON, the member read from it by the wrong type, and the whole message
// expected.
struct WrongMember {
  const char* body;
  std::function<void(const Json&)> read;
  const char* message;
};

class RequestMember : public ::testing::TestWithParam<WrongMember> {};

TEST_P(RequestMember, OfAnotherTypeIsNamedWithWhatWasExpected) {
  // Read outside the try, so that a refusal of the body itself is not taken for the refusal of the
  // member.
  const Json body = read_json(GetParam().body);
  try {
    GetParam().read(body);
    FAIL() << "taken without complaint";
  } catch (const JsonInputError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  } catch (const qirhost::BadInput&) {
    // The kind of error counts as well as its words: any other BadInput fails the test.
    FAIL() << "not a JsonInputError";
  }
}

// The two run rows differ in why they fail: 1.5 is not whole, while 2^64 - 1 is whole and kept by
// read_json, yet whole_member still refuses it.
INSTANTIATE_TEST_SUITE_P(
    Members, RequestMember,
    ::testing::Values(WrongMember{R"({"interval": "fast"})",
                                  [](const Json& b) { qirhost::number_member(b, "interval"); },
                                  "\"interval\": expected a number, found a text"},
                      WrongMember{R"({"lang": 5})", [](const Json& b) { qirhost::text_member(b, "lang"); },
                                  "\"lang\": expected a text, found a number"},
                      WrongMember{R"({"run": 1.5})", [](const Json& b) { qirhost::whole_member(b, "run"); },
                                  "\"run\": expected a whole number, found a number"},
                      WrongMember{R"({"run": 18446744073709551615})",
                                  [](const Json& b) { qirhost::whole_member(b, "run"); },
                                  "\"run\": expected a whole number, found a number"},
                      WrongMember{R"({"all": "yes"})", [](const Json& b) { qirhost::flag_member(b, "all"); },
                                  "\"all\": expected true or false, found a text"},
                      WrongMember{R"({"values": []})", [](const Json& b) { qirhost::object_member(b, "values"); },
                                  "\"values\": expected an object, found an array"},
                      WrongMember{R"({"names": {}})", [](const Json& b) { qirhost::array_member(b, "names"); },
                                  "\"names\": expected an array, found an object"}));

TEST(RequestMember, MissingOrNullIsNone) {
  // A null lang and a reason that is absent must give the same answer, while a member of the wrong
  // type throws.
  const Json body = read_json(R"({"lang": null, "interval": 0.5, "all": true, "run": 3})");
  EXPECT_EQ(qirhost::text_member(body, "lang"), std::nullopt);
  EXPECT_EQ(qirhost::text_member(body, "reason"), std::nullopt);
  EXPECT_EQ(qirhost::number_member(body, "interval"), 0.5);
  // A whole number also serves where any number is wanted: the same run reads as 3.0 here and as 3
  // through whole_member.
  EXPECT_EQ(qirhost::number_member(body, "run"), 3.0);
  EXPECT_EQ(qirhost::flag_member(body, "all"), true);
  EXPECT_EQ(qirhost::whole_member(body, "run"), 3);
  // An object comes back as a pointer, null when the member is missing, so a caller has to test it
  // before use.
  EXPECT_EQ(qirhost::object_member(body, "values"), nullptr);
  // A body that is no object has no members.
  EXPECT_EQ(qirhost::text_member(read_json("[1]"), "lang"), std::nullopt);
}

}  // namespace
}  // namespace qirtest
