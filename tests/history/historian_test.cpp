// The historian's database, read back by device and time range; the CSV both trend and history write; the
// SVG plot, parsed as XML.
#include "tools/qirhost/engine/history/historian.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/history/xml_check.h"
#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/history/history_plot.h"
#include "tools/qirhost/engine/history/sample_csv.h"

namespace qirtest {
namespace {

using qirhost::history::Historian;
using qirhost::history::Reading;
using qirhost::history::Sample;
using qirhost::history::SampleTable;
using qirhost::history::Time;
using ::testing::ElementsAre;

// 2026-12-14T00:00:00Z plus `seconds`.
Time at(double seconds) {
  // The day converts to midnight UTC, so the expected CSV times do not depend on the machine's
  // time zone. Seconds are a double to allow parts of one: at(0.5) is written as 00:00:00.500Z.
  return Time(std::chrono::sys_days(std::chrono::year{2026} / 12 / 14)) +
         std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds));
}

// Flow comes first and current second. The first test asks for them the other way round to show
// that the order of keeping does not matter.
Sample sample(double seconds, double flow, double current) {
  return {at(seconds), {{"flow_value", flow, "m3/h"}, {"flow_analog_value", current, "mA"}}};
}

// Writes to memory through the same write_csv that serves files, so the tests can compare header,
// rows and line ends as one string.
std::string csv_of(const SampleTable& table) {
  std::ostringstream out;
  qirhost::history::write_csv(out, table);
  return out.str();
}

// GoogleTest makes a new fixture for each test, so each gets its own folder and no samples carry
// over.
class HistorianTest : public ::testing::Test {
 protected:
  // The data folder does not exist at first. Historian has to create it, and a test that writes
  // the file by itself must do so beforehand.
  std::filesystem::path file() const { return folder_.path() / "data" / "history.db"; }
  TempFolder folder_;
};

TEST_F(HistorianTest, GivesBackOneDevicesSamplesOfATimeRangeAsCsv) {
  {
    // The inner scope destroys this historian before the next one opens the same file, so the
    // reads below cannot be served from its memory.
    Historian historian(file());  // made with its folder
    historian.add(42, {sample(0, 12.5, 8.0), sample(1, 13.25, 8.5), sample(2, 14.0, 9.0)});
    historian.add(42, {sample(3, 15.0, 9.5)});
    historian.add(7, {sample(1, 99.0, 20.0)});  // another device at the same times
  }
  Historian historian(file());  // what was kept outlives the connection
  // Device 42 was added first, yet 7 is expected first: the numbers come in ascending order, each
  // once, although 42 was added to twice.
  EXPECT_THAT(historian.devices(), ElementsAre(7, 42));

  // From (inclusive) to (exclusive), in the order asked, whatever order the variables were kept in.
  const SampleTable table = historian.read(42, {"flow_analog_value", "flow_value"}, at(1), at(3));
  // Units follow the order of the variables asked for, since each unit belongs to the column at
  // the same index.
  EXPECT_THAT(table.units, ElementsAre("mA", "m3/h"));
  // Of the samples at 0, 1, 2 and 3 seconds, the range from 1 to 3 keeps those at 1 and 2. Whole
  // values lose their decimals: 9.0 is written as 9.
  EXPECT_EQ(csv_of(table),
            "time,flow_analog_value,flow_value\n"
            "2026-12-14T00:00:01.000Z,8.5,13.25\n"
            "2026-12-14T00:00:02.000Z,9,14\n");
  // An absent bound leaves that side open. The four rows come from both add calls for device 42;
  // device 7's sample is not among them.
  EXPECT_EQ(historian.read(42, {"flow_value"}, std::nullopt, std::nullopt).rows.size(), 4u);
  // A range after the last sample gives an empty table, not an error.
  EXPECT_EQ(historian.read(42, {"flow_value"}, at(4), std::nullopt).rows.size(), 0u);
}

TEST_F(HistorianTest, LeavesAFieldEmptyWhereAVariableHasNoSampleAndReplacesATimeKeptTwice) {
  Historian historian(file());
  // The second sample has no current at all. Its row must still carry the column, which is why the
  // last expected line ends in a comma.
  historian.add(1, {sample(0, 1.0, 4.0), {at(0.5), {{"flow_value", 2.0, "m3/h"}}}});
  historian.add(1, {sample(0, 1.5, 4.0)});  // the same time again: the later reading stands
  EXPECT_EQ(csv_of(historian.read(1, {"flow_value", "flow_analog_value"}, std::nullopt, std::nullopt)),
            "time,flow_value,flow_analog_value\n"
            "2026-12-14T00:00:00.000Z,1.5,4\n"
            "2026-12-14T00:00:00.500Z,2,\n");
}

// A float widened to double carries extra digits: 12.34 becomes about 12.34000015, which must not
// show. Narrowing everything to float is no answer either, as 123456789 would turn into 123456792.
TEST_F(HistorianTest, NumbersReadBackAsTheDeviceMeantThem) {
  struct Case {
    double value;
    const char* text;
  };
  for (const auto& c : std::initializer_list<Case>{{static_cast<float>(12.34), "12.34"},
                                                   {static_cast<float>(4.2e-7), "4.2e-07"},
                                                   {0.1, "0.1"},
                                                   {-1.5, "-1.5"},
                                                   {123456789.0, "123456789"},
                                                   {0, "0"}}) {
    EXPECT_EQ(qirhost::history::number_text(c.value), c.text) << c.text;
  }
}

TEST_F(HistorianTest, AFileThatIsNoDatabaseIsRefusedWithItsName) {
  // An ofstream does not create folders, so without this line no file would be written and
  // Historian would simply make a new database.
  std::filesystem::create_directories(file().parent_path());
  { std::ofstream(file()) << "not a database, but long enough to be looked at as one................"; }
  // Only a HistoryError passes. An exception of another type leaves the test body and fails it,
  // and so does a constructor that returns normally, through FAIL.
  try {
    Historian historian(file());
    FAIL() << "opened";
  } catch (const qirhost::history::HistoryError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr(file().string()));
  }
}

TEST(HistoryPlotTest, IsWellFormedSvgWithOneLinePerVariableAndAxesWithUnitsAndTimes) {
  SampleTable table;
  table.variables = {"flow_value", "flow_analog_value", "flow_totalisator"};
  table.units = {"m3/h", "mA", "<m3> & more"};  // a unit that XML must escape
  // Rows run from 0 to 40 seconds in steps of 10. The third variable starts without any value and
  // gets its single one in the row at 20 seconds.
  for (int i = 0; i < 5; ++i) table.rows.push_back({at(10.0 * i), {1.0 * i, 4.0 + i, std::nullopt}});
  table.rows[2].values[2] = 7.0;

  // The expected texts below hold a plain < and &, so they match only if the plot escapes the unit
  // and the reader turns the escapes back.
  const XmlElement svg = XmlReader(qirhost::history::svg_plot(table)).read();
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
  std::vector<const XmlElement*> lines, texts;
  find_elements(svg, "polyline", lines);
  find_elements(svg, "text", texts);
  // Lines come in the order of table.variables, which the fixed indexes below rely on. Rows evenly
  // 10 seconds apart count as unbroken, so each variable has one line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->attributes.at("data-variable"), "flow_value");
  EXPECT_EQ(lines[2]->attributes.at("data-variable"), "flow_totalisator");
  // Five points, one (the only value of the totaliser) alone in the middle of the time axis.
  auto points = [](const XmlElement* line) {
    // Points are x,y pairs separated by blanks, so reading words from the stream yields one string
    // per point.
    std::istringstream in(line->attributes.at("points"));
    return std::vector<std::string>{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  };
  EXPECT_EQ(points(lines[0]).size(), 5u);
  EXPECT_EQ(points(lines[2]).size(), 1u);

  std::vector<std::string> shown;
  for (const auto* text : texts) shown.push_back(text->text);
  // Only these texts are required; others may appear. The times are those of the first and last
  // row, and 4 mA and 8 mA are the lowest and highest current, 4 + 0 and 4 + 4.
  EXPECT_THAT(shown,
              ::testing::IsSupersetOf({"flow_value [m3/h]", "flow_analog_value [mA]", "flow_totalisator [<m3> & more]",
                                       "2026-12-14T00:00:00.000Z", "2026-12-14T00:00:40.000Z", "4 mA", "8 mA"}));
}

// A trend that stopped for 13 minutes, and a look that did not give the current, are no line across.
TEST(HistoryPlotTest, AGapInTheSamplesBreaksTheLineAndALoneSampleIsADot) {
  SampleTable table;
  table.variables = {"flow_value", "flow_analog_value"};
  table.units = {"m3/h", "mA"};
  for (int i = 0; i < 5; ++i) table.rows.push_back({at(i), {1.0 * i, 4.0 + i}});
  // The second run starts at 780 seconds, 776 after the last sample of the first, where neighbours
  // are otherwise one second apart.
  for (int i = 0; i < 5; ++i) table.rows.push_back({at(13 * 60 + i), {2.0 * i, 5.0 + i}});
  // The current now reads 4, 5, nothing, 7, nothing in the first run, which leaves the 7 without a
  // neighbour on either side.
  table.rows[2].values[1] = std::nullopt;
  table.rows[4].values[1] = std::nullopt;

  const XmlElement svg = XmlReader(qirhost::history::svg_plot(table)).read();
  std::vector<const XmlElement*> lines, dots;
  find_elements(svg, "polyline", lines);
  find_elements(svg, "circle", dots);
  std::vector<std::pair<std::string, std::size_t>> drawn;
  for (const auto* line : lines) {
    std::istringstream in(line->attributes.at("points"));
    drawn.emplace_back(line->attributes.at("data-variable"),
                       std::distance(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()));
  }
  using Line = std::pair<std::string, std::size_t>;
  // Flow breaks only at the pause, giving 5 and 5. The current gives 2 points (rows 0 and 1), then
  // 1 (row 3), then 5 (the second run). All lines of one variable come before those of the next.
  EXPECT_THAT(drawn, ::testing::ElementsAre(Line{"flow_value", 5}, Line{"flow_value", 5}, Line{"flow_analog_value", 2},
                                            Line{"flow_analog_value", 1}, Line{"flow_analog_value", 5}));
  // A line of a single point has no length to draw, so the dot is what makes that sample visible.
  ASSERT_EQ(dots.size(), 1u);  // the current's lone sample between its two gaps
}

TEST(HistoryPlotTest, ADayOfSamplesIsThinnedToThePlotsColumnsKeepingItsPeaks) {
  SampleTable table;
  table.variables = {"flow_value"};
  table.units = {"m3/h"};
  // One sample a second for a day, between 1.0 and 1.6 except for a single 100 at noon. Thinning
  // that took every nth sample could miss it.
  for (int i = 0; i < 86400; ++i) table.rows.push_back({at(i), {i == 43200 ? 100.0 : 1.0 + (i % 7) * 0.1}});
  const XmlElement svg = XmlReader(qirhost::history::svg_plot(table)).read();
  std::vector<const XmlElement*> lines;
  find_elements(svg, "polyline", lines);
  ASSERT_EQ(lines.size(), 1u);
  std::istringstream in(lines[0]->attributes.at("points"));
  std::vector<double> ys;
  for (std::string point; in >> point;) ys.push_back(std::stod(point.substr(point.find(',') + 1)));
  EXPECT_LT(ys.size(), 2000u);
  // The one high value is the top of the panel.
  EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), 30.0);
}

}  // namespace
}  // namespace qirtest
