// The standard code tables: their sizes, their first and last codes, the codes they leave out, and rows of
// the HART common tables they carry.
#include <algorithm>
#include <set>

#include "tests/variables/variables_test.h"

namespace variables_test {
namespace {

// One row gives the expected shape of one code table. first and last follow the order of the entry
// list, not numeric order: units_code starts with 32 although code 1 is also in it.
struct TableCase {
  const wchar_t* table;
  std::size_t entries;
  int largest;
  int first;
  int last;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase; without it a failing row would be reported as raw bytes instead of the table's name.
void PrintTo(const TableCase& c, std::ostream* out) { *out << utf8(c.table); }

// The entry count can be lower than the range of codes suggests, because the tables have gaps:
// physical_signaling_codes ends at 6 but holds five entries, 0, 1, 2, 3 and 6. When an entry is
// added to a table, its count changes here, and so do largest and last if the new code goes to the
// end.
const TableCase kTables[] = {
    {L"units_code", 152, 253, 32, 253},
    {L"transfer_function_code", 12, 253, 0, 253},
    {L"material_code", 35, 253, 0, 253},
    {L"alarm_selection_code", 7, 253, 0, 253},
    {L"write_protect_code", 6, 253, 0, 253},
    {L"company_identification_code", 86, 253, 1, 253},
    {L"burst_mode_control_code", 6, 253, 0, 253},
    {L"physical_signaling_codes", 5, 6, 0, 6},
    {L"flag_assignment", 3, 4, 1, 4},
    {L"operating_mode_code", 5, 253, 0, 253},
    {L"analog_output_numbers_code", 4, 4, 1, 4},
    {L"unique_device_type_code", 3, 254, 0, 254},
    {L"rosemount_model_code", 17, 21, 1, 21},
    {L"rosemount_analytical_model_code", 4, 11, 6, 11},
    {L"kayray_model_code", 3, 15, 8, 15},
    {L"micro_motion_model_code", 2, 21, 7, 21},
};

class CodeTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CodeTable, IsALocalOneByteEnumerationWithoutTexts) {
  TestHost host;
  const json table = host.compute(GetParam().table);
  // Null means the request wrote no label at all. A label written as an empty text would show up
  // as "", which is what the unit variables give.
  EXPECT_EQ(table["label"], nullptr);
  EXPECT_EQ(table["help"], nullptr);
  EXPECT_EQ(table["class"], json{12});
  // Both are true without any handling call in the request, so this is the state the host starts
  // with.
  EXPECT_EQ(table["handling"], (json{{"writable", true}, {"readable", true}}));
  EXPECT_EQ(table["type"]["kind"], 4);
  EXPECT_EQ(table["type"]["size"], 1);
  // This is the maximum the definition states as a number of its own. It is compared with the
  // maximum computed from the entries further down, so a new highest code without a new stated
  // maximum fails.
  EXPECT_EQ(table["type"]["max_enum_value"], GetParam().largest);
  const auto values = values_of(table["type"]["entries"]);
  // ASSERT stops the test on a wrong count, so front, back and the dereferenced max_element below
  // do not run on an empty list.
  ASSERT_EQ(values.size(), GetParam().entries);
  EXPECT_EQ(values.front(), GetParam().first);
  EXPECT_EQ(values.back(), GetParam().last);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), GetParam().largest);
  // The set drops duplicates, so a repeated code makes it smaller than the list: 0, 1, 1 gives 2
  // against 3.
  EXPECT_EQ(std::set<int>(values.begin(), values.end()).size(), values.size()) << "a code appears twice";
}

INSTANTIATE_TEST_SUITE_P(Tables, CodeTable, ::testing::ValuesIn(kTables));

// Every description and help carries the French, German and Japanese segments, in this order.
TEST(CodeTables, TextsCarryTheirLanguageSegments) {
  TestHost host;
  for (const auto& c : kTables) {
    const json table = host.compute(c.table);
    for (const auto& entry : table["type"]["entries"]) {
      for (const char* field : {"description", "help"}) {
        const std::string text = entry[field];
        // An empty text has no segments to check; the help of pH in units_code is one such case.
        if (text.empty()) continue;
        const auto fr = text.find("|fr|"), de = text.find("|de|"), kt = text.find("|kt|");
        // find gives npos, the largest size_t, for a missing marker. A missing |fr| fails the
        // first test, and a missing |de| fails de < kt because nothing exceeds npos. A missing
        // |kt| would pass both comparisons, so it needs its own test at the end.
        EXPECT_TRUE(fr != std::string::npos && fr < de && de < kt && kt != std::string::npos)
            << utf8(c.table) << " " << entry["value"] << " " << field << ": " << text;
      }
    }
  }
}

struct RowCase {
  const wchar_t* table;
  int code;
  const char* description;  // default segment
  const char* help;         // default segment, "" for none
};

// The code is printed as well, since many rows share a table and the name alone would not tell
// them apart.
void PrintTo(const RowCase& c, std::ostream* out) { *out << utf8(c.table) << " " << c.code; }

// Rows of the HART common tables (units, materials, companies) and the texts the device's tables fix.
const RowCase kRows[] = {
    {L"units_code", 32, "degC", "Degrees Celsius"},
    {L"units_code", 1, "inH2O", "Inches of Water at 68 Degrees Fahrenheit"},
    {L"units_code", 19, "Cum/h", "Cubic Meter Per Hour"},
    {L"units_code", 236, "hL", "Hectoliters"},
    {L"units_code", 51, "s", "Seconds"},
    {L"units_code", 57, "%", "Percent"},
    {L"units_code", 16, "gal/min", "Gallons Per Minute"},
    {L"units_code", 101, "degBrix", "Degrees Brix"},
    {L"units_code", 89, "datherm", "Dekatherm"},
    {L"units_code", 59, "pH", ""},
    {L"units_code", 250, "Not used", ""},
    {L"units_code", 253, "Spcl", ""},
    {L"material_code", 0, "Carbon Steel", ""},
    {L"material_code", 19, "316L", "316L Stainless Steel"},
    {L"material_code", 10, "PTFE", "Polytetrafluoroethylene"},
    {L"material_code", 239, "Monel-400", ""},
    {L"company_identification_code", 1, "Acromag", ""},
    {L"company_identification_code", 17, "Endress & Hauser", ""},
    {L"company_identification_code", 82, "Draeger", ""},
    {L"company_identification_code", 100, "Oval", ""},
    {L"transfer_function_code", 232, "Sq R to 3rd P+SCurv", "Square Root to the Third Power Plus Special Curve"},
    {L"alarm_selection_code", 239, "Hold last out valu", "Hold Last Output Value"},
    {L"physical_signaling_codes", 3, "RS-232", "Standards designation."},
    {L"flag_assignment", 1, "Multisnsr dev", "Multi Sensor Field Device"},
    {L"analog_output_numbers_code", 4, "AO4", "Analog Output 4"},
    {L"unique_device_type_code", 254, "Expansion", ""},
    {L"rosemount_model_code", 21, "3095", ""},
    {L"kayray_model_code", 15, "3280 Steam qual", ""},
};

class CodeTableRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(CodeTableRow, HoldsTheCommonTablesTexts) {
  TestHost host;
  const json table = host.compute(GetParam().table);
  const json& entry = entry_with_value(table["type"]["entries"], GetParam().code);
  // The stored text goes on with its translations after the first marker, so only the default
  // segment is compared with the row.
  EXPECT_EQ(default_segment(entry["description"]), GetParam().description);
  EXPECT_EQ(default_segment(entry["help"]), GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(Rows, CodeTableRow, ::testing::ValuesIn(kRows));

TEST(CodeTables, UnitsHaveAHelpExceptPhAndTheGenericCodes) {
  TestHost host;
  const json units = host.compute(L"units_code");
  std::vector<int> without_help;
  for (const auto& entry : units["type"]["entries"]) {
    if (entry["help"] == "") without_help.push_back(entry["value"]);
  }
  // Comparing vectors also fixes the order in the table: 59 has to come before the four codes from
  // 250 to 253.
  EXPECT_EQ(without_help, (std::vector<int>{59, 250, 251, 252, 253}));
}

TEST(CodeTables, LeaveOutTheCodesTheStandardDoesNotOffer) {
  TestHost host;
  const auto units = values_of(host.compute(L"units_code")["type"]["entries"]);
  const std::set<int> unit_set(units.begin(), units.end());
  // 154 to 159 are the gap between 153 and 160, which stand next to each other near the end of the
  // unit list.
  for (int code : {0, 154, 155, 156, 157, 158, 159}) EXPECT_EQ(unit_set.count(code), 0u) << code;
  for (int code : {101, 89}) EXPECT_EQ(unit_set.count(code), 1u) << code;

  const auto companies = values_of(host.compute(L"company_identification_code")["type"]["entries"]);
  const std::set<int> company_set(companies.begin(), companies.end());
  EXPECT_EQ(company_set.count(79), 0u);
  // The range is inclusive and lies between two companies that kRows expects to be present, 82 and
  // 100.
  for (int code = 83; code <= 99; ++code) EXPECT_EQ(company_set.count(code), 0u) << code;

  // The whole list is compared, so this covers the missing 4 and 5 as well as the order.
  EXPECT_EQ(values_of(host.compute(L"physical_signaling_codes")["type"]["entries"]), (std::vector<int>{0, 1, 2, 3, 6}));
  const auto materials = values_of(host.compute(L"material_code")["type"]["entries"]);
  EXPECT_EQ(std::count(materials.begin(), materials.end(), 29), 0);
}

TEST(CodeTables, UnitsComeInTheOrderOfTheirGroups) {
  TestHost host;
  const auto units = values_of(host.compute(L"units_code")["type"]["entries"]);
  // The iterator arithmetic below needs at least eight entries, so a wrong size has to end the
  // test here.
  ASSERT_EQ(units.size(), 152u);
  // 32 to 35 come before 1 to 4, so sorting the table by code would break this test.
  EXPECT_EQ(std::vector<int>(units.begin(), units.begin() + 8), (std::vector<int>{32, 33, 34, 35, 1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int>(units.end() - 6, units.end()), (std::vector<int>{153, 160, 250, 251, 252, 253}));
}

}  // namespace
}  // namespace variables_test
