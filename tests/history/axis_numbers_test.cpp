// Chart numbers with the digits that tell them apart: the SVG's value axis and the terminal chart's lowest,
// highest and latest, never twelve decimals, and the plot's margin wide enough for the widest label.
#include "tools/qirhost/engine/history/axis_numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/history/xml_check.h"
#include "tools/qirhost/engine/history/history_plot.h"

namespace qirtest {
namespace {

using qirhost::history::axis_numbers;

struct AxisCase {
  std::vector<double> values;
  std::vector<std::string> texts;
};

TEST(AxisNumbers, CarryTheDigitsThatTellThemApart) {
  for (const AxisCase& c : std::vector<AxisCase>{
           {{4, 6, 8}, {"4", "6", "8"}},
           {{27.1, 27.15, 27.2}, {"27.10", "27.15", "27.20"}},
           {{27.142857142857, 27.5, 27.857142857143}, {"27.1", "27.5", "27.9"}},
           {{0.001, 0.0015, 0.002}, {"0.0010", "0.0015", "0.0020"}},
           {{-1, -0.0001, 1}, {"-1", "0", "1"}},
           {{-0.2, 0, 0.2}, {"-0.2", "0.0", "0.2"}},
           {{1200, 1250, 1300}, {"1200", "1250", "1300"}},
           {{11.2, 11.2, 11.2}, {"11.2", "11.2", "11.2"}},
           {{1.0 / 3, 1.0 / 3, 1.0 / 3}, {"0.333333", "0.333333", "0.333333"}},
           {{5, 5, 6}, {"5", "5", "6"}},
           {{}, {}},
       })
    EXPECT_EQ(axis_numbers(c.values), c.texts);
}

TEST(HistoryPlotTest, ValueLabelsAreShortAndFitLeftOfThePlot) {
  using qirhost::history::SampleTable;
  SampleTable table;
  table.variables = {"flow_totalisator"};
  table.units = {"NmlCum/h"};
  const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 57);
  for (int i = 0; i < 7; ++i) table.rows.push_back({start + std::chrono::seconds(i), {123456.0 + i / 7.0}});
  const XmlElement svg = XmlReader(qirhost::history::svg_plot(table)).read();
  std::vector<const XmlElement*> texts, frames;
  find_elements(svg, "text", texts);
  find_elements(svg, "rect", frames);
  std::vector<std::string> ticks;
  double tick_x = 0;
  for (const auto* text : texts) {
    if (text->attributes.at("class") != "value-tick") continue;
    ticks.push_back(text->text);
    tick_x = std::stod(text->attributes.at("x"));
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"123456.0 NmlCum/h", "123456.4 NmlCum/h", "123456.9 NmlCum/h"}));
  // Right-aligned at tick_x, the widest label (17 characters of at most 6.5 px) starts inside the picture.
  EXPECT_GE(tick_x - 17 * 6.5, 0.0);
  ASSERT_EQ(frames.size(), 2u);  // the background, then the panel
  EXPECT_GT(std::stod(frames[1]->attributes.at("x")), tick_x);
}

}  // namespace
}  // namespace qirtest
