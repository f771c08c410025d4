// The host calls a variable's attribute request makes, in the order the host relies on: flags cleared
// before they are set, type defaults before the variable's own formats, a new type descriptor only for
// FLOAT and INTEGER, handling only where the variable states one.
#include "tests/variables/variables_test.h"

namespace variables_test {
namespace {

TEST(ClassFlags, AreAllClearedAscendingThenSetInTheOrderOfTheDefinition) {
  TestHost host;
  // The list given to class_calls names the flags in the order they are set; the clearing calls
  // that come first are part of what it expects.
  EXPECT_EQ(calls_starting(attribute_calls(host, L"tag"), {"IVariableClass.Flag"}), class_calls({8}));
  // 8, 10, 9 is deliberately not ascending: only the clearing runs in ascending order, while the
  // setting keeps the order of the definition.
  EXPECT_EQ(calls_starting(attribute_calls(host, L"xmtr_specific_status_0"), {"IVariableClass.Flag"}),
            class_calls({8, 10, 9}));
  EXPECT_EQ(calls_starting(attribute_calls(host, L"response_code"), {"IVariableClass.Flag"}), class_calls({12, 10}));
}

// The code tables write their class flag after the entries.
TEST(ClassFlags, OfACodeTableFollowItsEntries) {
  TestHost host;
  const auto calls = attribute_calls(host, L"write_protect_code");
  EXPECT_EQ(calls_starting(calls, {"IVariableClass.Flag"}), class_calls({12}));
  // first_call and last_call give positions in the call list, so this requires the first class
  // access to come after the very last entry was added.
  EXPECT_GT(first_call(calls, "IVariable.Class("), last_call(calls, "IVariableType.AddEnumEntry("));
  EXPECT_EQ(calls_starting(calls, {"IVariable.Label", "IVariable.Help", "IVariable.Handling"}),
            std::vector<std::string>{});
}

// An empty list is an expectation too: the request must make no handling call at all.
struct HandlingCase {
  const wchar_t* variable;
  std::vector<std::string> calls;  // every IVariable.Handling call of the request
};

void PrintTo(const HandlingCase& c, std::ostream* out) { *out << utf8(c.variable); }

// Index 0 is the write flag and index 1 the read flag. Both are cleared first, then the one that
// is stated is set, so whatever the host held before cannot survive.
const std::vector<std::string> kReadOnly = {"IVariable.Handling(0, false)", "IVariable.Handling(1, false)",
                                            "IVariable.Handling(1, true)"};
const std::vector<std::string> kWriteOnly = {"IVariable.Handling(0, false)", "IVariable.Handling(1, false)",
                                             "IVariable.Handling(0, true)"};

// The rows with an empty list are the variables that stay readable and writable by the host's
// default. unit_Hz is among them while unit_sec is read-only, so the unit variables do not all
// behave alike.
const HandlingCase kHandling[] = {
    {L"tag", {}},
    {L"message", {}},
    {L"descriptor", {}},
    {L"date", {}},
    {L"final_assembly_number", {}},
    {L"units_code", {}},
    {L"unit_Hz", {}},
    {L"variable_array_index", {}},
    {L"manufacturer_id", kReadOnly},
    {L"device_status", kReadOnly},
    {L"unit_sec", kReadOnly},
    {L"__QIR__PatchRev", kReadOnly},
    {L"polling_address", kWriteOnly},
    {L"response_preambles", kWriteOnly},
    {L"burst_command_number", kWriteOnly},
    {L"burst_mode_select", kWriteOnly},
};

class HandlingCalls : public ::testing::TestWithParam<HandlingCase> {};

TEST_P(HandlingCalls, AreMadeOnlyWhereTheDefinitionStatesAHandling) {
  TestHost host;
  EXPECT_EQ(calls_starting(attribute_calls(host, GetParam().variable), {"IVariable.Handling"}), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Variables, HandlingCalls, ::testing::ValuesIn(kHandling));

// A variable that states no handling keeps what the host holds, even a handling the host changed.
TEST(Handling, NotStatedKeepsTheHostsOwnState) {
  TestHost host;
  // Takes the write flag away before the request runs. If the request wrote a default handling,
  // writable would come back as true below.
  host.variable(L"tag")->Handling(0, host::kFalse);
  const json tag = host.compute(L"tag");
  EXPECT_EQ(tag["handling"], (json{{"writable", false}, {"readable", true}}));
}

TEST(ArithmeticType, WritesTheDefaultsBeforeTheOwnFormatAndLimit) {
  TestHost host;
  const auto calls = attribute_calls(host, L"final_assembly_number");
  // EditFormat is called twice, first with the default and then with the variable's own format,
  // and the later call wins. In the opposite order "%G" would replace "8u". IVariable.SetType is
  // in the filter to show that no new descriptor is set.
  EXPECT_EQ(calls_starting(calls, {"IVariableType.", "IVariable.SetType"}),
            (std::vector<std::string>{"IVariableType.Kind(3)", "IVariableType.Size(3)",
                                      "IVariableType.ScalingFactor(1)", "IVariableType.DisplayFormat(\"%G\")",
                                      "IVariableType.EditFormat(\"%G\")", "IVariableType.AuxiliarySetting(0)",
                                      "IVariableType.EditFormat(\"8u\")", "IVariableType.MaxValue(0, 16777215)"}));
  const json type = host.compute(L"final_assembly_number")["type"];
  EXPECT_EQ(type["display_format"], "%G");
  EXPECT_EQ(type["edit_format"], "8u");
  // 16777215 is 256 * 256 * 256 - 1, the largest unsigned number in the three bytes given by
  // Size(3). It does not fit a 16-bit integer, so it is held as i4.
  EXPECT_EQ(type["max"], json::parse(R"([{"index": 0, "value": 16777215, "vt": "i4"}])"));
  // No minimum is written, and the dump shows that as an empty array, not as null or 0.
  EXPECT_EQ(type["min"], json::array());
}

TEST(ArithmeticType, LimitsAreSixteenBitIntegers) {
  TestHost host;
  const json type = host.compute(L"request_preambles")["type"];
  // The type tag is compared along with the number, so a limit of 2 passed as i4 would fail
  // although its value is right.
  EXPECT_EQ(type["min"], json::parse(R"([{"index": 0, "value": 2, "vt": "i2"}])"));
  EXPECT_EQ(type["max"], json::parse(R"([{"index": 0, "value": 20, "vt": "i2"}])"));
  EXPECT_EQ(type["scaling_factor"], 1);
  EXPECT_EQ(type["auxiliary_setting"], 0);
}

// kind is the number expected in the first Kind call, and new_descriptor says whether the request
// replaces the type object or writes into the one already there.
struct DescriptorCase {
  const wchar_t* variable;
  int kind;
  bool new_descriptor;
};

void PrintTo(const DescriptorCase& c, std::ostream* out) { *out << utf8(c.variable); }

const DescriptorCase kDescriptors[] = {
    {L"__QIR__LASTCOMMUNICATIONSTATUS", 2, true},
    {L"header_state", 2, true},
    {L"polling_address", 3, false},
    {L"units_code", 4, false},
    {L"device_status", 5, false},
    {L"variable_array_index", 6, false},
    {L"tag", 8, false},
    {L"date", 11, false},
};

class Descriptor : public ::testing::TestWithParam<DescriptorCase> {};

// A new descriptor is set before anything is written to the type; the others are written in place.
TEST_P(Descriptor, IsNewOnlyForFloatAndInteger) {
  TestHost host;
  const auto calls = attribute_calls(host, GetParam().variable);
  const auto set_type = calls_starting(calls, {"IVariable.SetType("});
  if (GetParam().new_descriptor) {
    ASSERT_EQ(set_type.size(), 1u);
    // If the new descriptor were set later, the writes made before it would go to the object being
    // replaced and be lost to the variable.
    EXPECT_LT(first_call(calls, "IVariable.SetType("), first_call(calls, "IVariableType."));
  } else {
    EXPECT_TRUE(set_type.empty());
  }
  // Kind has to be the first write to the type, whether or not the descriptor is new.
  EXPECT_EQ(calls[first_call(calls, "IVariableType.")], "IVariableType.Kind(" + std::to_string(GetParam().kind) + ")");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Descriptor, ::testing::ValuesIn(kDescriptors));

TEST(IntegerType, WritesKindSizeAndTheFiveDefaultsOnly) {
  TestHost host;
  const auto calls = attribute_calls(host, L"__QIR__LASTCOMMUNICATIONSTATUS");
  // Equality with the full list also rules out limits: a MinValue or MaxValue call would add an
  // element. The SetType call does not appear because the filter takes only calls on the type
  // itself.
  EXPECT_EQ(calls_starting(calls, {"IVariableType."}),
            (std::vector<std::string>{"IVariableType.Kind(2)", "IVariableType.Size(1)",
                                      "IVariableType.ScalingFactor(1)", "IVariableType.DisplayFormat(\"%G\")",
                                      "IVariableType.EditFormat(\"%G\")", "IVariableType.AuxiliarySetting(0)"}));
}

TEST(Enumeration, WritesItsLargestValueBeforeTheEntries) {
  TestHost host;
  const auto calls =
      calls_starting(attribute_calls(host, L"__QIR__InterfaceVersion"), {"IVariableType.", "IEnumValue."});
  // Guards the range of six calls and the access to calls[6] below.
  ASSERT_GE(calls.size(), 7u);
  // The maximum, 252, is written before any entry exists, so it comes from the definition and is
  // not collected from the entries. Here it is also the code of the first entry. Each entry gets
  // its value, description and help before it is added to the type.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6),
            (std::vector<std::string>{"IVariableType.Kind(4)", "IVariableType.Size(1)",
                                      "IVariableType.MaxEnumValue(252)", "IEnumValue.Value(252)",
                                      "IEnumValue.Description(\"unknown\")", "IEnumValue.Help(\"\")"}));
  // rfind with position 0 only matches at the start of the text. The number after # belongs to the
  // object created in this run, so it is left out of the comparison.
  EXPECT_EQ(calls[6].rfind("IVariableType.AddEnumEntry(252, IEnumValue#", 0), 0u) << calls[6];
}

}  // namespace
}  // namespace variables_test
