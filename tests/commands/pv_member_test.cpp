// Data items reached through dynamic_variables and a member of the collection it leads to: looked up
// at every request, and when the host cannot supply a step, reported at the item's own position while
// the item keeps its place with an empty reference.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/commands/command_json.h"
#include "tests/support/test_host.h"
#include "tests/support/trace_shapes.h"

namespace {

using nlohmann::json;
using qirtest::describe_items;
using qirtest::only_transaction;
using qirtest::TestHost;
using qirtest::wide;

using qirtest::kNothing;
const std::string kNotAVariable = ": reference must evaluate to variable";

// Commands with items through dynamic_variables, with each such item's position in frame order.
struct PvCommand {
  const char* name;
  std::vector<std::string> request;
  std::vector<std::string> reply;
};

const PvCommand kPvCommands[] = {
    {"read_pv", {}, {R"(00\\02\\0501\\UNIV5.DDL: 668, 94)", R"(00\\02\\0501\\UNIV5.DDL: 668,132)"}},
    {"read_pv_current_and_percent_range",
     {},
     {R"(00\\02\\0501\\UNIV5.DDL: 694, 94)", R"(00\\02\\0501\\UNIV5.DDL: 694,131)"}},
    {"read_pv_sensor_info",
     {},
     {R"(00\\02\\0501\\UNIV5.DDL: 928, 64)", R"(00\\02\\0501\\UNIV5.DDL: 928,109)",
      R"(00\\02\\0501\\UNIV5.DDL: 929, 64)", R"(00\\02\\0501\\UNIV5.DDL: 929,107)",
      R"(00\\02\\0501\\UNIV5.DDL: 930, 64)"}},
    {"read_pv_output_info",
     {},
     {R"(00\\02\\0501\\UNIV5.DDL: 997, 64)", R"(00\\02\\0501\\UNIV5.DDL: 997, 99)",
      R"(00\\02\\0501\\UNIV5.DDL: 998, 64)", R"(00\\02\\0501\\UNIV5.DDL: 998,100)",
      R"(00\\02\\0501\\UNIV5.DDL: 998,142)", R"(00\\02\\0501\\UNIV5.DDL: 999, 64)"}},
    {"write_pv_damping_value", {R"(00\\03\\0701\\COMMON7.DDL: 130, 48)"}, {R"(00\\03\\0701\\COMMON7.DDL: 135, 78)"}},
    {"write_pv_range_values",
     {R"(00\\03\\0701\\COMMON7.DDL: 162, 48)", R"(00\\03\\0701\\COMMON7.DDL: 162, 90)",
      R"(00\\03\\0701\\COMMON7.DDL: 162,132)"},
     {R"(00\\03\\0701\\COMMON7.DDL: 168, 48)", R"(00\\03\\0701\\COMMON7.DDL: 168, 90)",
      R"(00\\03\\0701\\COMMON7.DDL: 168,132)"}},
    {"enter_exit_fixed_pv_current_mode",
     {R"(00\\03\\0701\\COMMON7.DDL: 331, 48)"},
     {R"(00\\03\\0701\\COMMON7.DDL: 335, 78)"}},
    {"write_pv_units", {R"(00\\03\\0701\\COMMON7.DDL: 440, 48)"}, {R"(00\\03\\0701\\COMMON7.DDL: 445, 78)"}},
    {"trim_pv_current_dac_zero", {R"(00\\03\\0701\\COMMON7.DDL: 470, 48)"}, {R"(00\\03\\0701\\COMMON7.DDL: 475, 78)"}},
    {"trim_pv_current_dac_gain", {R"(00\\03\\0701\\COMMON7.DDL: 503, 48)"}, {R"(00\\03\\0701\\COMMON7.DDL: 508, 78)"}},
    {"write_pv_sensor_serial_number",
     {R"(00\\03\\0701\\COMMON7.DDL:1215, 48)"},
     {R"(00\\03\\0701\\COMMON7.DDL:1220, 78)"}},
};

// The log of one request in which every item of `c` fails alike: items are built last first, the
// request before the reply, and each failure is written `times` times.
std::vector<std::string> failure_log(const PvCommand& c, const std::string& text, int times) {
  std::vector<std::string> log;
  for (const auto* list : {&c.request, &c.reply}) {
    for (auto at = list->rbegin(); at != list->rend(); ++at) {
      for (int i = 0; i < times; ++i) log.push_back(*at + text);
    }
  }
  return log;
}

// `actual` is `healthy` with exactly `emptied` of its references emptied in each list and all else equal.
void expect_emptied(const json& actual, const json& healthy, std::size_t request, std::size_t reply) {
  for (auto [list, emptied] : {std::pair{"request", request}, std::pair{"reply", reply}}) {
    const json got = only_transaction(actual).at(list);
    const json want = only_transaction(healthy).at(list);
    ASSERT_EQ(got.size(), want.size()) << list;
    std::size_t empty = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      json expected = want[i];
      if (got[i].contains("ref") && got[i].at("ref").is_null() && !want[i].at("ref").is_null()) {
        ++empty;
        expected["ref"] = nullptr;
      }
      EXPECT_EQ(got[i], expected) << list << " item " << i;
    }
    EXPECT_EQ(empty, emptied) << list;
  }
  EXPECT_EQ(actual.at("response_codes"), healthy.at("response_codes"));
}

struct Fault {
  const char* what;
  std::function<void(TestHost&)> apply;
  std::string text;
  int times;  // lines per item
};

const Fault kFaults[] = {
    // Nothing at element 1: reported after the element and again after the member lookup.
    {"ElementOneMissing", [](TestHost& h) { h.redirect_element(L"dynamic_variables", 1, L""); }, kNothing, 2},
    {"ArrayMissing", [](TestHost& h) { h.hide(L"dynamic_variables"); }, kNothing, 2},
    {"MembersNotVariables",
     [](TestHost& h) {
       for (const wchar_t* member : {L"DIGITAL_UNITS", L"DIGITAL_VALUE", L"ANALOG_VALUE", L"PERCENT_RANGE",
                                     L"SENSOR_UNITS", L"UPPER_SENSOR_LIMIT", L"LOWER_SENSOR_LIMIT", L"MINIMUM_SPAN",
                                     L"SENSOR_SERIAL_NUMBER", L"ALARM_CODE", L"ALARM_CODE_P33", L"TRANSFER_FUNCTION",
                                     L"RANGE_UNITS", L"UPPER_RANGE_VALUE", L"LOWER_RANGE_VALUE", L"DAMPING_VALUE"}) {
         h.redirect_member(L"flow_rate_0", member, L"read_message");
       }
     },
     kNotAVariable, 1},
};

class PvMemberFaultTest : public testing::TestWithParam<std::tuple<PvCommand, Fault>> {};

TEST_P(PvMemberFaultTest, ItemsKeepTheirPlacesAndEveryFailureIsLogged) {
  const auto& [command, fault] = GetParam();
  json healthy;
  {
    TestHost host;
    healthy = host.compute(wide(command.name));
    ASSERT_TRUE(host.log().empty());
  }
  TestHost host;
  fault.apply(host);
  auto faulty = host.compute(wide(command.name));
  expect_emptied(faulty, healthy, command.request.size(), command.reply.size());
  EXPECT_EQ(host.log(), failure_log(command, fault.text, fault.times));
}

INSTANTIATE_TEST_SUITE_P(AllPvCommands, PvMemberFaultTest,
                         testing::Combine(testing::ValuesIn(kPvCommands), testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).what;
                         });

// read_pv under single faults: its reply words and the exact log.
struct ReadPvCase {
  const char* what;
  std::function<void(TestHost&)> apply;
  std::vector<std::string> reply;
  std::vector<std::string> log;
};

const std::string kUnits = R"(00\\02\\0501\\UNIV5.DDL: 668, 94)";
const std::string kValue = R"(00\\02\\0501\\UNIV5.DDL: 668,132)";

const ReadPvCase kReadPvCases[] = {
    {"Healthy", [](TestHost&) {}, {"response_code", "device_status", "flow_units", "flow_value"}, {}},
    {"MemberMissing",
     [](TestHost& h) { h.redirect_member(L"flow_rate_0", L"DIGITAL_VALUE", L""); },
     {"response_code", "device_status", "flow_units", "-"},
     {kValue + kNothing}},
    {"MemberVariableMissing",
     [](TestHost& h) { h.hide(L"flow_value"); },
     {"response_code", "device_status", "flow_units", "-"},
     {kValue + kNothing}},
    {"MemberIsAMethod",
     [](TestHost& h) { h.redirect_member(L"flow_rate_0", L"DIGITAL_UNITS", L"loop_test"); },
     {"response_code", "device_status", "-", "flow_value"},
     {kUnits + kNotAVariable}},
    {"MemberIsACollection",
     [](TestHost& h) { h.redirect_member(L"flow_rate_0", L"DIGITAL_UNITS", L"DTMData"); },
     {"response_code", "device_status", "-", "flow_value"},
     {kUnits + kNotAVariable}},
    // An element that is no collection has no members: the member lookup finds nothing.
    {"ElementIsAVariable",
     [](TestHost& h) { h.redirect_element(L"dynamic_variables", 1, L"flow_value"); },
     {"response_code", "device_status", "-", "-"},
     {kValue + kNothing, kUnits + kNothing}},
    // The primary variable is whatever element 1 leads to when the host asks.
    {"ElementLeadsToThePulseOutput",
     [](TestHost& h) { h.redirect_element(L"dynamic_variables", 1, L"pulse_output_0"); },
     {"response_code", "device_status", "pulse_output_units", "flow_totalisator"},
     {}},
};

class ReadPvTest : public testing::TestWithParam<ReadPvCase> {};

TEST_P(ReadPvTest, ResolvesItsUnitsAndValueAtRequestTime) {
  const auto& c = GetParam();
  TestHost host;
  c.apply(host);
  auto command = host.compute(L"read_pv");
  EXPECT_EQ(describe_items(only_transaction(command).at("reply")), c.reply);
  EXPECT_EQ(host.log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadPvTest, testing::ValuesIn(kReadPvCases),
                         [](const auto& info) { return std::string(info.param.what); });

// When transmitter_variables has no element 0, element 1 of dynamic_variables has no reference, and so
// neither has any item that goes through it.
TEST(ReadPv, FollowsAPrimaryVariableWithoutReference) {
  TestHost host;
  host.redirect_element(L"transmitter_variables", 0, L"");
  host.compute(L"dynamic_variables");
  host.clear_log();
  auto command = host.compute(L"read_pv");
  EXPECT_EQ(describe_items(only_transaction(command).at("reply")),
            (std::vector<std::string>{"response_code", "device_status", "-", "-"}));
  EXPECT_EQ(host.log(),
            (std::vector<std::string>{kValue + kNothing, kValue + kNothing, kUnits + kNothing, kUnits + kNothing}));
}

// The same request after the fault is gone gives the full command again: nothing is kept.
TEST(ReadPv, RecoversWhenTheHostCanAnswerAgain) {
  TestHost host;
  host.hide(L"dynamic_variables");
  host.compute(L"read_pv");
  host.restore(L"dynamic_variables");
  host.clear_log();
  auto command = host.compute(L"read_pv");
  EXPECT_EQ(describe_items(only_transaction(command).at("reply")),
            (std::vector<std::string>{"response_code", "device_status", "flow_units", "flow_value"}));
  EXPECT_TRUE(host.log().empty());
}

}  // namespace
