// The live chart a trend draws on a terminal: one line per variable, redrawn in place at each sample.
#include "tools/qirhost/cli/trend_chart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace qirtest {
namespace {

using ::testing::HasSubstr;

qirhost::history::Sample look(double flow, double current) {
  return {qirhost::history::Time{}, {{"flow_value", flow, "Cum/h"}, {"flow_analog_value", current, "mA"}}};
}

TEST(TrendChartTest, SparklinesSpanTheirOwnLowestToHighestValue) {
  EXPECT_EQ(qirhost::sparkline({1, 2, 3}), "▁▅█");
  EXPECT_EQ(qirhost::sparkline({-5, 5, 0, -5}), "▁█▅▁");
  EXPECT_EQ(qirhost::sparkline({7, 7}), "▄▄");  // a steady value sits in the middle
  EXPECT_EQ(qirhost::sparkline({}), "");
}

TEST(TrendChartTest, RedrawsItsLinesInPlaceWithMinMaxLastAndUnit) {
  std::ostringstream out;
  qirhost::TrendChart chart(out, "trend of menuObserveTrend every 5 s (Ctrl-C ends)", 4);
  chart.add(look(10, 8));
  const std::string first = out.str();
  EXPECT_EQ(first.rfind("trend of menuObserveTrend every 5 s (Ctrl-C ends)\n", 0), 0u) << first;
  EXPECT_THAT(first, HasSubstr("flow_value         ▄     min 10  max 10  last 10 Cum/h\n"));

  out.str("");
  for (double flow : {20.0, 15.0, 30.0, 25.0}) chart.add(look(flow, 12));
  const std::string later = out.str();
  EXPECT_EQ(later.rfind("\x1b[2A", 0), 0u);  // back up over the two lines, no second heading
  EXPECT_THAT(later, ::testing::Not(HasSubstr("trend of")));
  // The last four samples in the line; min and max over the whole trend.
  EXPECT_THAT(later, HasSubstr("flow_value         ▃▁█▆  min 10  max 30  last 25 Cum/h\n"));
  EXPECT_THAT(later, HasSubstr("flow_analog_value  ▄▄▄▄  min 8  max 12  last 12 mA\n"));
}

}  // namespace
}  // namespace qirtest
