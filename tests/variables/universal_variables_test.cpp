// The universal variables as the host receives them: identity, tag data, status bytes with their status
// and output classes, and the enumerations that borrow their texts from a code table.
#include <regex>

#include "tests/variables/variables_test.h"

namespace variables_test {
namespace {

TEST(Universal, TagIsAnEightCharacterPackedAsciiOfTheDeviceClass) {
  TestHost host;
  const json tag = host.compute(L"tag");
  EXPECT_EQ(tag["type"]["kind"], 8);
  EXPECT_EQ(tag["type"]["size"], 8);
  // Braces around a single value build the one-element array [8], not the number 8, so this
  // expects a list holding one class.
  EXPECT_EQ(tag["class"], json{8});
  // A braced list of pairs whose first parts are strings becomes a JSON object. The outer
  // parentheses keep the commas from splitting the macro's arguments.
  EXPECT_EQ(tag["handling"], (json{{"writable", true}, {"readable", true}}));
  EXPECT_EQ(default_segment(tag["label"]), "Tag");
  // rfind with position 0 yields 0 exactly when the string begins with the given text, so the rest
  // of the help is left open.
  EXPECT_EQ(tag["help"].get<std::string>().rfind("Tag- Text that is associated with the Field Device installation.", 0),
            0u);
  // The key has to be present and hold null: operator[] on a const json requires the key to exist.
  EXPECT_EQ(tag["type"]["scaling_factor"], nullptr);
}

TEST(Universal, DateIsAThreeByteDate) {
  TestHost host;
  const json date = host.compute(L"date");
  EXPECT_EQ(date["type"]["kind"], 11);
  EXPECT_EQ(date["type"]["size"], 3);
  EXPECT_EQ(date["class"], json{8});
}

TEST(Universal, PollingAddressIsWritableOnlyUpToFifteen) {
  TestHost host;
  const json address = host.compute(L"polling_address");
  EXPECT_EQ(address["handling"], (json{{"writable", true}, {"readable", false}}));
  EXPECT_EQ(address["type"]["kind"], 3);
  EXPECT_EQ(address["type"]["size"], 1);
  // The upper limit is a list with one range: index 0, value 15. The lower limit is an empty list,
  // so no minimum is expected at all, rather than a minimum of 0.
  EXPECT_EQ(address["type"]["max"], json::parse(R"([{"index": 0, "value": 15, "vt": "i2"}])"));
  EXPECT_EQ(address["type"]["min"], json::array());
  EXPECT_EQ(address["class"], json{7});
}

TEST(Universal, IdentityNamesTheMakerAndTheModel) {
  TestHost host;
  const json maker = host.compute(L"manufacturer_id");
  EXPECT_EQ(maker["type"]["max_enum_value"], 126);
  EXPECT_EQ(maker["type"]["entries"], json::parse(R"([{"value": 126, "description": "Varden & Holm", "help": ""}])"));
  const json model = host.compute(L"device_type");
  EXPECT_EQ(model["type"]["entries"], json::parse(R"([{"value": 82, "description": "TAVENO-71", "help": ""}])"));
  EXPECT_EQ(host.compute(L"device_id")["type"]["size"], 3);
}

TEST(Universal, DeviceStatusHasEightBitsAndReadsTheHeaderAfterwards) {
  TestHost host;
  const json status = host.compute(L"device_status");
  EXPECT_EQ(status["label"], "Device status|de|Gerätestatus");
  EXPECT_EQ(status["class"], (json{7, 9, 10}));
  EXPECT_EQ(status["handling"], (json{{"writable", false}, {"readable", true}}));
  EXPECT_EQ(status["read_actions"], json{"header_status_update"});
  EXPECT_EQ(status["edit_actions"], nullptr);
  EXPECT_EQ(status["type"]["kind"], 5);
  // max_bit_value is the largest single bit, 128, not the sum of all eight, which would be 255.
  EXPECT_EQ(status["type"]["max_bit_value"], 128);
  const json& bits = status["type"]["bits"];
  EXPECT_EQ(values_of(bits), (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128}));

  const json& changed = entry_with_value(bits, 64);
  EXPECT_EQ(default_segment(changed["description"]),
            "A modification has been made to the configuration of the field device");
  EXPECT_EQ(changed["help"], "");
  EXPECT_EQ(changed["status_class"], json::parse(R"({"flags": [5, 15], "output_classes": []})"));

  // Only the fixed analog output is manual and good.
  EXPECT_EQ(entry_with_value(bits, 8)["status_class"]["output_classes"],
            json::parse(R"([{"kind": 2, "manual": true, "bad": false}])"));
  EXPECT_EQ(entry_with_value(bits, 1)["status_class"]["output_classes"],
            json::parse(R"([{"kind": 0, "manual": false, "bad": true}])"));
  EXPECT_EQ(entry_with_value(bits, 16)["status_class"]["flags"], json{13});
  EXPECT_EQ(entry_with_value(bits, 128)["status_class"]["flags"], json{13});
}

TEST(Universal, ReadActionIsAListOfOneMethodReference) {
  TestHost host;
  const auto calls = attribute_calls(host, L"device_status");
  // The EditActions prefix is listed although no such call is expected: were one recorded, the
  // size would be 4 and not 3.
  const auto actions = calls_starting(calls, {"IItemRef.Set(\"header_status_update\"", "INameList.Add",
                                              "IVariable.ReadActions", "IVariable.EditActions"});
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0], "IItemRef.Set(\"header_status_update\", 4)");
  // Objects appear in the trace as a type name, '#' and a number. The checks on these two calls
  // fix the type but leave the number open.
  EXPECT_EQ(actions[1].rfind("INameList.Add(IItemRef#", 0), 0u);
  EXPECT_TRUE(std::regex_match(actions[2], std::regex(R"(IVariable\.ReadActions\(INameList#\d+, 1, 0\))")))
      << actions[2];
}

// Each bit gets a new status class set and a new output class list before its flags and output classes.
TEST(Universal, BitEntryIsBuiltStepByStep) {
  TestHost host;
  const auto calls = attribute_calls(host, L"device_status");
  // The section runs from the first call that sets value 8 up to and including the call that adds
  // the entry. The closing bracket and the comma in the two prefixes keep longer numbers that
  // start with 8 from matching.
  const std::size_t from = first_call(calls, "IBitEnumValue.Value(8)");
  const std::size_t to = first_call(calls, "IVariableType.AddBitEnumEntry(8,");
  ASSERT_LT(from, to);
  std::vector<std::string> steps;
  for (std::size_t i = from; i <= to; ++i) {
    // Each call is normalised before the comparison. A Description call loses its argument, so the
    // test does not depend on the text, and object numbers are dropped:
    // IStatusClass.SetOutputClasses(IOutputClass#12) becomes
    // IStatusClass.SetOutputClasses(IOutputClass#).
    steps.push_back(std::regex_replace(
        calls[i].substr(0, calls[i].find('(')) +
            (calls[i].find("Description(") != std::string::npos ? "" : calls[i].substr(calls[i].find('('))),
        std::regex(R"(#\d+)"), "#"));
  }
  // Kind 2 with flags true and false belongs to the same bit 8 that the device status test reads
  // back as kind 2, manual true, bad false. The vectors are compared whole, so an additional,
  // missing or reordered call fails.
  const std::vector<std::string> expected = {
      "IBitEnumValue.Value(8)",
      "IBitEnumValue.Description",
      "IBitEnumValue.Help(\"\")",
      "IBitEnumValue.Action(null)",
      "IBitEnumValue.Class(null)",
      "IBitEnumValue.SetStatusClass(IStatusClass#)",
      "IBitEnumValue.StatusClass()",
      "IStatusClass.SetOutputClasses(IOutputClass#)",
      "IOutputClassEntry.Kind(2)",
      "IOutputClassEntry.Flag(0, true)",
      "IOutputClassEntry.Flag(1, false)",
      "IStatusClass.OutputClasses()",
      "IOutputClass.Add(IOutputClassEntry#)",
      "IVariableType.AddBitEnumEntry(8, IBitEnumValue#)",
  };
  EXPECT_EQ(steps, expected);
}

TEST(Universal, CommStatusHasFiveBitsOfHardwareErrors) {
  TestHost host;
  const json status = host.compute(L"comm_status");
  EXPECT_EQ(status["label"], nullptr);
  EXPECT_EQ(status["class"], (json{7, 9, 10}));
  // The largest bit is 64, whereas the five bits add up to 122. Bits 1, 4 and 128 are not offered.
  EXPECT_EQ(status["type"]["max_bit_value"], 64);
  EXPECT_EQ(values_of(status["type"]["bits"]), (std::vector<int>{2, 8, 16, 32, 64}));
  for (const auto& bit : status["type"]["bits"]) {
    EXPECT_EQ(bit["status_class"], json::parse(R"({"flags": [0, 9], "output_classes": []})")) << bit["value"];
  }
  EXPECT_EQ(default_segment(entry_with_value(status["type"]["bits"], 8)["description"]), "Longitudinal parity error");
}

// One row per status byte: the variable, its bits in the order they were added, and the expected
// max_bit_value, which is the last and highest bit of the row.
struct StatusByteCase {
  const wchar_t* variable;
  std::vector<int> bits;
  int largest;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StatusByteCase. It makes a parameter print as the variable's name instead of raw bytes.
void PrintTo(const StatusByteCase& c, std::ostream* out) { *out << utf8(c.variable); }

const StatusByteCase kStatusBytes[] = {
    {L"xmtr_specific_status_0", {1, 2, 4, 8, 16, 32, 64, 128}, 128},
    {L"xmtr_specific_status_1", {1, 2, 4, 8, 16, 32, 64, 128}, 128},
    {L"xmtr_specific_status_2", {1, 2, 4, 8, 16, 32, 64}, 64},
    {L"xmtr_specific_status_3", {1, 2, 4, 8, 16}, 16},
};

class StatusByte : public ::testing::TestWithParam<StatusByteCase> {};

TEST_P(StatusByte, HasItsBitsAndIsReadOnly) {
  TestHost host;
  const json status = host.compute(GetParam().variable);
  EXPECT_EQ(values_of(status["type"]["bits"]), GetParam().bits);
  EXPECT_EQ(status["type"]["max_bit_value"], GetParam().largest);
  EXPECT_EQ(status["class"], (json{8, 9, 10}));
  EXPECT_EQ(status["handling"], (json{{"writable", false}, {"readable", true}}));
}

// Each row becomes a test of its own with its own TestHost, so one failing byte does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(Bytes, StatusByte, ::testing::ValuesIn(kStatusBytes));

TEST(Universal, DeviceSpecificBitsCarryTheirStatusAndOutputClasses) {
  TestHost host;
  const json status2 = host.compute(L"xmtr_specific_status_2");
  const json& empty_pipe = entry_with_value(status2["type"]["bits"], 32);
  EXPECT_EQ(empty_pipe["description"],
            "Empty pipe detected|fr|Conduite vide détectée|de|Leeres Rohr erkannt|kt|paipuga karadesu");
  EXPECT_EQ(empty_pipe["status_class"],
            json::parse(R"({"flags": [2, 9], "output_classes": [{"kind": 3, "manual": false, "bad": true}]})"));
  const json status0 = host.compute(L"xmtr_specific_status_0");
  const json& zero_return = entry_with_value(status0["type"]["bits"], 1);
  // This text marks its second language with '|049' and no closing '|', unlike the '|de|' form in
  // the empty pipe text. It is expected exactly so, which means the marker must not be rewritten
  // on the way to the host.
  EXPECT_EQ(zero_return["description"], "Positive zero return active|049Messwertunterdrueckung aktiv");
  EXPECT_EQ(zero_return["status_class"], json::parse(R"({"flags": [3, 7, 12], "output_classes": []})"));
  const json status1 = host.compute(L"xmtr_specific_status_1");
  EXPECT_EQ(entry_with_value(status1["type"]["bits"], 8)["status_class"]["flags"], (json{0, 9, 12}));
}

TEST(Universal, DeviceFlagsBorrowTheFlagTextsWithoutStatusClass) {
  TestHost host;
  const json flags = host.compute(L"device_flags");
  const json table = host.compute(L"flag_assignment");
  EXPECT_EQ(flags["type"]["max_bit_value"], 4);
  ASSERT_EQ(values_of(flags["type"]["bits"]), (std::vector<int>{1, 2, 4}));
  for (const auto& bit : flags["type"]["bits"]) {
    // The bit's mask value doubles as the code looked up in flag_assignment: bit 4 takes the
    // description of entry 4, not that of the third entry or of bit position 2.
    const int value = bit["value"];
    EXPECT_EQ(bit["description"], entry_with_value(table["type"]["entries"], value)["description"]);
    EXPECT_EQ(bit["help"], "") << "the code table's help is not borrowed";
    EXPECT_EQ(bit["status_class"], nullptr);
  }
  EXPECT_EQ(default_segment(entry_with_value(flags["type"]["bits"], 2)["description"]),
            "Command #39, EEPROM cntrl, required");
}

TEST(Universal, PrivateLabelDistributorOffersSeventyNineCompanies) {
  TestHost host;
  const json distributor = host.compute(L"private_label_distributor");
  std::vector<int> expected;
  // Codes 1 to 74 and the five appended below make the 79 of the test's name. values_of keeps the
  // order in which entries were added, so the order is checked too.
  for (int code = 1; code <= 74; ++code) expected.push_back(code);
  expected.insert(expected.end(), {100, 250, 251, 252, 253});
  EXPECT_EQ(values_of(distributor["type"]["entries"]), expected);
  EXPECT_EQ(distributor["type"]["max_enum_value"], 253);
  const json companies = host.compute(L"company_identification_code");
  for (const auto& entry : distributor["type"]["entries"]) {
    EXPECT_EQ(entry["description"], entry_with_value(companies["type"]["entries"], entry["value"])["description"]);
    EXPECT_EQ(entry["help"], "");
  }
  EXPECT_EQ(default_segment(entry_with_value(distributor["type"]["entries"], 100)["description"]), "Oval");
}

// One row per variable that takes its texts from another one: the variable, the code table, the
// codes expected in order and the largest of them.
struct BorrowCase {
  const wchar_t* variable;
  const wchar_t* table;
  std::vector<int> values;
  int largest;
};

void PrintTo(const BorrowCase& c, std::ostream* out) { *out << utf8(c.variable); }

const BorrowCase kBorrowers[] = {
    {L"physical_signaling_code", L"physical_signaling_codes", {0, 1, 2}, 2},
    {L"write_protect", L"write_protect_code", {0, 1, 250, 251, 252, 253}, 253},
    {L"burst_mode_select", L"burst_mode_control_code", {0, 1, 250, 251, 252, 253}, 253},
};

class Borrower : public ::testing::TestWithParam<BorrowCase> {};

TEST_P(Borrower, ShowsTheCodeTablesDescriptions) {
  TestHost host;
  const json variable = host.compute(GetParam().variable);
  const json table = host.compute(GetParam().table);
  EXPECT_EQ(values_of(variable["type"]["entries"]), GetParam().values);
  EXPECT_EQ(variable["type"]["max_enum_value"], GetParam().largest);
  // The lookup goes from the variable's entries to the table and not the other way round, so the
  // table may hold codes that the variable does not offer.
  for (const auto& entry : variable["type"]["entries"]) {
    EXPECT_EQ(entry["description"], entry_with_value(table["type"]["entries"], entry["value"])["description"]);
    EXPECT_EQ(entry["help"], "");
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Borrower, ::testing::ValuesIn(kBorrowers));

TEST(Universal, BurstOptionEntriesHaveHelps) {
  TestHost host;
  const json option = host.compute(L"burst_command_number");
  EXPECT_EQ(values_of(option["type"]["entries"]), (std::vector<int>{1, 2, 3}));
  // Unlike the borrowing variables above, whose helps are empty, these entries carry help texts.
  EXPECT_EQ(default_segment(entry_with_value(option["type"]["entries"], 1)["help"]), "Primary Variable");
  EXPECT_EQ(default_segment(entry_with_value(option["type"]["entries"], 2)["description"]), "% range/current");
}

}  // namespace
}  // namespace variables_test
