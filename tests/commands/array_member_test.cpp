// Commands 144 and 145 carry the parameter of the index map that variable_array_index selects, with
// its unit; the layout follows the index at every request.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/commands/command_json.h"
#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using host::Variant;
using qirtest::describe_items;
using qirtest::only_transaction;
using qirtest::TestHost;

using Words = std::vector<std::string>;

using qirtest::kNothing;
// Positions of the unit and value items.
const std::string kReadUnit = R"(7E\\52\\0101\\T71.DDL:2042, 20)";
// The raw string keeps its backslashes doubled, just as the log line is expected to show them.
const std::string kReadValue = R"(7E\\52\\0101\\T71.DDL:2043, 24)";
const std::string kWriteUnit = R"(7E\\52\\0101\\T71.DDL:2063, 20)";
const std::string kWriteValue = R"(7E\\52\\0101\\T71.DDL:2064, 24)";
// The reply of the write command has positions of its own, apart from those of the request above,
// so one bad index is logged for both halves of the transaction.
const std::string kWrittenUnit = R"(7E\\52\\0101\\T71.DDL:2071, 20)";
const std::string kWrittenValue = R"(7E\\52\\0101\\T71.DDL:2072, 24)";

// One index and the two names it has to lead to. An index without an element gives "-" for both,
// and the tests derive the expected log from that mark in the unit.
struct IndexCase {
  const char* what;
  Variant index;
  std::string unit;  // "-": no element at the index
  std::string value;
};

// The index comes as an 8, 16 or 32-bit integer, and each of these types has to find its element.
// The rows also cover the first index 0, two gaps inside the map and an index beyond it.
const IndexCase kIndexes[] = {
    {"FlowValue", Variant(std::int16_t{0}), "flow_unit_selected", "flow_value"},
    {"TubeDiameter", Variant(std::int16_t{147}), "length_unit_selected", "flow_tube_diameter"},
    {"AnalogValue", Variant(std::int32_t{24}), "unit_mA", "flow_analog_value"},
    {"AnalogSimulation", Variant(std::uint8_t{23}), "unit_none", "analog_simulation_select"},
    {"FrequencySimulation", Variant(std::int16_t{39}), "unit_none", "freq_simulation_select"},
    {"LastIndex", Variant(std::int16_t{169}), "unit_none", "system_options"},
    {"GapAfterUnits", Variant(std::int16_t{6}), "-", "-"},
    {"GapAfterCurrentOutput", Variant(std::int16_t{25}), "-", "-"},
    {"BeyondTheMap", Variant(std::int16_t{200}), "-", "-"},
};

// Runs the read and the write command over the same table, so a new row in it has to hold for
// both.
class ArrayMemberTest : public testing::TestWithParam<IndexCase> {};

TEST_P(ArrayMemberTest, ReadCarriesTheSelectedParameter) {
  const auto& c = GetParam();
  TestHost host;
  host.set_value(L"variable_array_index", c.index);
  const auto& transaction = only_transaction(host.compute(L"read_member_of_variable_array"));
  // A read sends the index alone; the selected unit and value appear only in the reply.
  EXPECT_EQ(describe_items(transaction.at("request")), Words{"variable_array_index+info+index"});
  EXPECT_EQ(describe_items(transaction.at("reply")),
            (Words{"response_code", "device_status", "variable_array_index", c.unit, c.value}));
  // Items are built last first: the value's failure is written before the unit's.
  Words log;
  // An index that finds its element must log nothing, so the expected log stays empty for those
  // rows.
  if (c.unit == "-") log = {kReadValue + kNothing, kReadUnit + kNothing};
  EXPECT_EQ(host.log(), log);
}

TEST_P(ArrayMemberTest, WriteCarriesTheSelectedParameter) {
  const auto& c = GetParam();
  TestHost host;
  host.set_value(L"variable_array_index", c.index);
  const auto& transaction = only_transaction(host.compute(L"write_member_of_variable_array"));
  // The unit is sent as a plain item, without INFO.
  EXPECT_EQ(describe_items(transaction.at("request")), (Words{"variable_array_index+info+index", c.unit, c.value}));
  EXPECT_EQ(describe_items(transaction.at("reply")),
            (Words{"response_code", "device_status", "variable_array_index", c.unit, c.value}));
  Words log;
  if (c.unit == "-") {
    // The request's two failures come before the reply's two, and within each half the value comes
    // before the unit. With index 6, for example, that makes four lines, against two for the read
    // command.
    log = {kWriteValue + kNothing, kWriteUnit + kNothing, kWrittenValue + kNothing, kWrittenUnit + kNothing};
  }
  EXPECT_EQ(host.log(), log);
}

// The text in the what field becomes part of the test name, so it has to be unique in its table
// and made of letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Indexes, ArrayMemberTest, testing::ValuesIn(kIndexes),
                         [](const auto& info) { return std::string(info.param.what); });

// Nothing is kept between requests: the next request after a change of the index has the new parameter.
TEST(ArrayMember, FollowsTheIndexBetweenRequests) {
  // The same host serves all three requests, so a parameter remembered from an earlier one would
  // show up in a later result.
  TestHost host;
  host.set_value(L"variable_array_index", Variant(std::int16_t{0}));
  auto first = describe_items(only_transaction(host.compute(L"read_member_of_variable_array")).at("reply"));
  host.set_value(L"variable_array_index", Variant(std::int16_t{147}));
  auto second = describe_items(only_transaction(host.compute(L"read_member_of_variable_array")).at("reply"));
  // A gap after two good indexes: both items have to become empty instead of keeping the flow tube
  // diameter of index 147.
  host.set_value(L"variable_array_index", Variant(std::int16_t{6}));
  auto third = describe_items(only_transaction(host.compute(L"read_member_of_variable_array")).at("reply"));
  EXPECT_EQ(first,
            (Words{"response_code", "device_status", "variable_array_index", "flow_unit_selected", "flow_value"}));
  EXPECT_EQ(second, (Words{"response_code", "device_status", "variable_array_index", "length_unit_selected",
                           "flow_tube_diameter"}));
  EXPECT_EQ(third, (Words{"response_code", "device_status", "variable_array_index", "-", "-"}));
}

// Each indexed item reads the index for itself: four items in command 145, four reads.
TEST(ArrayMember, ReadsTheIndexOncePerItem) {
  TestHost host;
  host.set_value(L"variable_array_index", Variant(std::int16_t{20}));
  auto calls = host.trace(
      [&] {
        auto command = host.command(L"write_member_of_variable_array");
        host.model().ComputeCmdAttrs(host.kernel(), host.component_model(), L"write_member_of_variable_array", command);
      },
      L"write_member_of_variable_array");
  auto count = [&](const std::string& prefix) {
    // A search with rfind limited to position 0 matches only at the start, so this counts the
    // calls that begin with the prefix.
    return std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.rfind(prefix, 0) == 0; });
  };
  // The four items are the unit and the value, once in the request and once in the reply. Each
  // looks up the index variable, reads its value and fetches one array element, so sharing the
  // index between items would lower the first two counts.
  EXPECT_EQ(count("IKernel.Variable("), 4);
  EXPECT_EQ(count("IVariable.Value("), 4);
  EXPECT_EQ(count("IKernel.ArrayElement("), 4);
}

// Without the arrays or the index variable the items stay in place, empty, one line each.
struct MissingCase {
  const char* what;
  const wchar_t* hidden;
  std::string unit;
  std::string value;
  Words log;
};

// The value comes from variable_array and the unit from unit_array, both at index 0, so hiding one
// array empties only its own item. Without the index variable neither can be found, and both
// failures are logged, the value's first.
const MissingCase kMissing[] = {
    {"VariableArray", L"variable_array", "flow_unit_selected", "-", {kReadValue + kNothing}},
    {"UnitArray", L"unit_array", "-", "flow_value", {kReadUnit + kNothing}},
    {"IndexVariable", L"variable_array_index", "-", "-", {kReadValue + kNothing, kReadUnit + kNothing}},
};

class ArrayMemberWithout : public testing::TestWithParam<MissingCase> {};

TEST_P(ArrayMemberWithout, KeepsItsItemsEmpty) {
  const auto& c = GetParam();
  TestHost host;
  // Index 0 has an element in both arrays, as the FlowValue case shows, so an empty item here can
  // come only from what is hidden next.
  host.set_value(L"variable_array_index", Variant(std::int16_t{0}));
  host.hide(c.hidden);
  const auto& transaction = only_transaction(host.compute(L"read_member_of_variable_array"));
  // The reply keeps five items in every case; a failed one holds its place as "-" and does not
  // move those after it.
  EXPECT_EQ(describe_items(transaction.at("reply")),
            (Words{"response_code", "device_status", "variable_array_index", c.unit, c.value}));
  EXPECT_EQ(host.log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Faults, ArrayMemberWithout, testing::ValuesIn(kMissing),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
