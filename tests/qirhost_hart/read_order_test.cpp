// A variable shows the same whatever else is read with it and in which order: the host reads what decides
// a variable's validity and attributes before it shows the variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct OrderCase {
  const char* name;
  std::string first;
  std::string second;
  std::vector<std::string> sim;  // device options
  const char* expected;          // a line of both answers
};

class ReadOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReadOrder, BothOrdersAnswerTheSame) {
  const OrderCase& c = GetParam();
  std::vector<std::string> forward = {"read", c.first, c.second};
  std::vector<std::string> backward = {"read", c.second, c.first};
  forward.insert(forward.end(), c.sim.begin(), c.sim.end());
  backward.insert(backward.end(), c.sim.begin(), c.sim.end());
  const ProgramRun one = qirhost(forward);
  const ProgramRun other = qirhost(backward);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(sorted_lines(one.out), sorted_lines(other.out));
  EXPECT_THAT(one.out, ::testing::HasSubstr(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Pairs, ReadOrder,
                         ::testing::Values(OrderCase{"SecondRangeValidWithDualRangeOn",
                                                     "flow_range2_value",
                                                     "flow_range_switch",
                                                     {"--sim-set", "flow_range_switch=1"},
                                                     "(flow_range2_value): 30 Cum/h\n"},
                                           OrderCase{"SecondRangeNotValidWithDualRangeOff",
                                                     "flow_range2_value",
                                                     "flow_range_switch",
                                                     {"--sim-set", "flow_range_switch=0"},
                                                     "(flow_range2_value): 30 Cum/h [not valid]"}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// Alone, with nothing else read, the variable is shown for the device's values too.
TEST(ReadOrderTest, AVariableReadAloneIsShownForTheDevicesValues) {
  const ProgramRun run = qirhost({"read", "flow_range2_value", "--sim-set", "flow_range_switch=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Range 2 (flow_range2_value): 30 Cum/h\n");
}

}  // namespace
}  // namespace qirtest
