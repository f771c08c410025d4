// The host-reserved and internal variables: the refresh settings, the status header whose handling follows
// the last communication and the device state, the fixed units, and the index of the device-variable array.
#include <algorithm>

#include "platform/create.h"
#include "tests/variables/variables_test.h"

namespace variables_test {
namespace {

TEST(Reserved, InterfaceVersionListsUnknownFirst) {
  TestHost host;
  const json version = host.compute(L"__QIR__InterfaceVersion");
  EXPECT_EQ(version["label"], "Interface Version");
  EXPECT_EQ(version["help"], nullptr);
  EXPECT_EQ(version["class"], json{12});
  EXPECT_EQ(version["type"]["max_enum_value"], 252);
  // The array comparison fixes the order 252, 0, 1, so the list must not be sorted by code. The
  // help of an entry is an empty text, whereas the help of the variable is null because none is
  // written.
  EXPECT_EQ(version["type"]["entries"], json::parse(R"([{"value": 252, "description": "unknown", "help": ""},
                                                       {"value": 0, "description": "PACTware IDL", "help": ""},
                                                       {"value": 1, "description": "FDT 1.2", "help": ""}])"));
}

TEST(Reserved, RefreshOnConnectKeepsItsTextsWhole) {
  TestHost host;
  const json refresh = host.compute(L"__QIR__RefreshOnConnect");
  EXPECT_EQ(values_of(refresh["type"]["entries"]), (std::vector<int>{1, 0}));
  // The blank at the end belongs to the expected text; trimming it would fail this line.
  EXPECT_EQ(entry_with_value(refresh["type"]["entries"], 0)["description"], "No Refresh|de|keine Aktualisierung ");
  const std::string help = refresh["help"];
  // rfind with position 0 tests that the help starts with this text.
  EXPECT_EQ(help.rfind("Sets the behavior for the connect.\r\nIf refresh is switched off,", 0), 0u);
  EXPECT_NE(help.find("loaded from the device.|de|Legt das Verhalten während eines Verbindungsaufbaus fest.\r\nWird"),
            std::string::npos);
  // Together with the checks of the start, the language change and the end, the number of line
  // breaks shows that no part of the long help was cut off.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 4);
  EXPECT_EQ(help.substr(help.size() - 8), "geladen.");
}

TEST(Reserved, StaticRefreshIsTheOnlyTwoByteEnumeration) {
  TestHost host;
  const json time = host.compute(L"__QIR__StaticAvailTime");
  EXPECT_EQ(time["type"]["size"], 2);
  // 3600 is more than the 255 that one byte can hold, so this type needs size 2. The dynamic times
  // below stop at 60 and fit in one byte.
  EXPECT_EQ(time["type"]["max_enum_value"], 3600);
  EXPECT_EQ(values_of(time["type"]["entries"]), (std::vector<int>{0, 120, 300, 600, 1200, 1800, 3600}));
  const json dynamic = host.compute(L"__QIR__DynAvailTime");
  EXPECT_EQ(dynamic["type"]["size"], 1);
  EXPECT_EQ(values_of(dynamic["type"]["entries"]), (std::vector<int>{0, 5, 10, 20, 30, 60}));
}

TEST(Reserved, LastCommunicationStatusIsAPlainInteger) {
  TestHost host;
  const json status = host.compute(L"__QIR__LASTCOMMUNICATIONSTATUS");
  EXPECT_EQ(status["type"]["kind"], 2);
  EXPECT_EQ(status["type"]["size"], 1);
  EXPECT_EQ(status["type"]["display_format"], "%G");
  // Without limits in the definition both lists stay empty; the host is given no range to check
  // against.
  EXPECT_EQ(status["type"]["min"], json::array());
  EXPECT_EQ(status["type"]["max"], json::array());
  const json patch = host.compute(L"__QIR__PatchRev");
  EXPECT_EQ(patch["handling"], (json{{"writable", false}, {"readable", true}}));
  EXPECT_EQ(patch["type"]["entries"], json::parse(R"([{"value": 0, "description": "P1", "help": ""}])"));
}

// code serves both as the value of the single entry and as the expected maximum of the type; text
// is compared whole, not by its default segment.
struct UnitCase {
  const wchar_t* variable;
  int code;
  const char* text;
  bool writable;
};

void PrintTo(const UnitCase& c, std::ostream* out) { *out << utf8(c.variable); }

// unit_none still has an entry, with code 251 and an empty text. unit_Hz is the one writable row,
// because its definition states no handling.
const UnitCase kUnits[] = {
    {L"unit_ms", 245, "ms", false}, {L"unit_percent", 57, "%", false}, {L"unit_Hz", 38, "Hz", true},
    {L"unit_mA", 39, "mA", false},  {L"unit_sec", 51, "sec", false},   {L"unit_none", 251, "", false},
};

class UnitConstant : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitConstant, HasOneEntryItsCodeAndText) {
  TestHost host;
  const json unit = host.compute(GetParam().variable);
  // The label is written as an empty text, while the help is not written at all and stays null.
  EXPECT_EQ(unit["label"], "");
  EXPECT_EQ(unit["help"], nullptr);
  EXPECT_EQ(unit["class"], json{3});
  EXPECT_EQ(unit["type"]["max_enum_value"], GetParam().code);
  EXPECT_EQ(unit["type"]["entries"],
            (json::array({{{"value", GetParam().code}, {"description", GetParam().text}, {"help", ""}}})));
  EXPECT_EQ(unit["handling"], (json{{"writable", GetParam().writable}, {"readable", true}}));
}

INSTANTIATE_TEST_SUITE_P(Units, UnitConstant, ::testing::ValuesIn(kUnits));

// communication and state are the inputs, set as values of two other variables; writable and
// readable are the handling header_status should get from them.
struct HeaderCase {
  Variant communication;
  Variant state;
  bool writable;
  bool readable;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << "communication " << host::to_double(c.communication) << ", state " << host::to_double(c.state);
}

const HeaderCase kHeader[] = {
    {i2(0), i2(0), true, false},        {i2(0), i2(1), false, true},         {i2(5), i2(0), true, true},
    {i2(5), i2(1), true, true},         {Variant(), Variant(), true, false}, {i4(0), Variant(1.0), false, true},
    {Variant(-3.0), i2(0), true, true},
};

class HeaderStatus : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderStatus, HandlingFollowsCommunicationAndState) {
  TestHost host;
  // Both values have to be in place before compute, because the handling is worked out during the
  // request.
  host.set_value(L"__QIR__LASTCOMMUNICATIONSTATUS", GetParam().communication);
  host.set_value(L"header_state", GetParam().state);
  const json header = host.compute(L"header_status");
  EXPECT_EQ(header["handling"], (json{{"writable", GetParam().writable}, {"readable", GetParam().readable}}));
}

INSTANTIATE_TEST_SUITE_P(States, HeaderStatus, ::testing::ValuesIn(kHeader));

// Both flags are cleared before the values are read; a failed communication decides without the state.
TEST(HeaderStatusOrder, ClearsThenReadsThenSets) {
  TestHost host;
  host.set_value(L"__QIR__LASTCOMMUNICATIONSTATUS", i2(5));
  // Filtering for the item lookups next to the handling calls shows which variables were read and
  // when. header_state is missing from this list, as a communication value of 5 settles the result
  // alone.
  const auto failed = calls_starting(attribute_calls(host, L"header_status"), {"IVariable.Handling", "IItemRef.Set"});
  EXPECT_EQ(failed, (std::vector<std::string>{"IVariable.Handling(0, false)", "IVariable.Handling(1, false)",
                                              "IItemRef.Set(\"__QIR__LASTCOMMUNICATIONSTATUS\", 0)",
                                              "IVariable.Handling(1, true)", "IVariable.Handling(0, true)"}));
  // The same host is used again, so both flags are still set from the first request. Only the
  // clearing at the start lets the second one end as read only.
  host.set_value(L"__QIR__LASTCOMMUNICATIONSTATUS", i2(0));
  host.set_value(L"header_state", i2(1));
  const auto error = calls_starting(attribute_calls(host, L"header_status"), {"IVariable.Handling", "IItemRef.Set"});
  // With communication 0 the state is looked up as well, and 1 sets the read flag alone; there is
  // no closing Handling(0, true).
  EXPECT_EQ(error, (std::vector<std::string>{"IVariable.Handling(0, false)", "IVariable.Handling(1, false)",
                                             "IItemRef.Set(\"__QIR__LASTCOMMUNICATIONSTATUS\", 0)",
                                             "IItemRef.Set(\"header_state\", 0)", "IVariable.Handling(1, true)"}));
}

TEST(HeaderStatusTexts, NameTheDiagnosisMenu) {
  TestHost host;
  const json header = host.compute(L"header_status");
  EXPECT_EQ(header["label"], "Device status|de|Gerätestatus");
  EXPECT_EQ(header["type"]["entries"], json::parse(R"([{"value": 0, "description": "System OK", "help": ""},
      {"value": 1, "description": "Errors, see menu Diagnosis|de|Fehler, siehe Menü Diagnose", "help": ""}])"));
  EXPECT_EQ(host.compute(L"header_state")["type"]["kind"], 2);
}

// Gives the index of each element in the order of the array. The array is computed first so that
// its elements are filled in, and an array without an element list gives an empty result.
std::vector<int> element_indexes(TestHost& host, const std::wstring& array) {
  host.compute(array);
  std::vector<int> indexes;
  auto elements = host.array(array)->Elements();
  // i is the position in the list; Index() is the number the element carries, and the two need not
  // be equal.
  for (std::int32_t i = 0; elements && i < elements->Count(); ++i) indexes.push_back(elements->Item(i)->Index());
  return indexes;
}

TEST(VariableArrayIndex, OffersTheElementIndexesOfTheArrayInTheirOrder) {
  TestHost host;
  const auto expected = element_indexes(host, L"variable_array");
  // Two empty lists would compare as equal below, so the test insists on real elements first.
  ASSERT_FALSE(expected.empty());
  const json index = host.compute(L"variable_array_index");
  EXPECT_EQ(index["label"], "");
  EXPECT_EQ(index["help"], nullptr);
  EXPECT_EQ(index["class"], json{12});
  EXPECT_EQ(index["type"]["kind"], 6);
  EXPECT_EQ(index["type"]["size"], 1);
  EXPECT_EQ(index["type"]["indexed_array"], "variable_array");
  EXPECT_EQ(index["type"]["index_values"].get<std::vector<int>>(), expected);
}

// The list is rebuilt from the array as it stands at each request.
TEST(VariableArrayIndex, FollowsTheArraysCurrentElements) {
  TestHost host;
  const auto in_call = host.in_call();  // the test asks and makes as the component does
  // This call also fills the array, so the element added below joins the existing ones.
  const auto before = element_indexes(host, L"variable_array");
  ASSERT_GE(before.size(), 2u);
  auto extra = platform::create<host::IArrayElement>();
  // An index that is easy to tell apart from the others; being appended, it has to turn up as the
  // last value.
  extra->Index(4000);
  host.array(L"variable_array")->Elements()->Add(extra, 0, 1);
  EXPECT_EQ(host.compute(L"variable_array_index")["type"]["index_values"].back(), 4000);

  const auto calls = attribute_calls(host, L"variable_array_index");
  // One Add for each element, the new one included. Values left over from the compute above would
  // not show as calls, so this proves a full rebuild.
  EXPECT_EQ(calls_starting(calls, {"IIndexValueList.Add"}).size(), before.size() + 1);
  // The array has to be looked up before the type can refer to it.
  EXPECT_LT(first_call(calls, "IItemRef.Set(\"variable_array\", 8)"),
            first_call(calls, "IVariableType.SetIndexedArray("));
  EXPECT_LT(first_call(calls, "IVariableType.SetIndexedArray("), first_call(calls, "IVariableType.SetIndexValues("));
  // The value list is attached to the type while still empty and filled afterwards, so the
  // elements are added to a list the type already holds.
  EXPECT_LT(first_call(calls, "IVariableType.SetIndexValues("), first_call(calls, "IIndexValueList.Add("));
}

}  // namespace
}  // namespace variables_test
