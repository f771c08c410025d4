#include "tools/qirhost/cli/trend_chart.h"

#include <algorithm>

#include "tools/qirhost/engine/history/axis_numbers.h"

namespace qirhost {
namespace {

const char* const kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// Columns on the screen: one per character, whatever its length in UTF-8.
std::size_t columns(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are left out: "°C" has three bytes and
  // counts as two.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string sparkline(const std::deque<double>& values) {
  if (values.empty()) return {};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::string line;
  for (double value : values) {
    // Scales to levels 0 to 7, rounding to the nearest: for 0, 5 and 10 the 5 gives 3.5 + 0.5 = 4.
    // Equal values take level 3, which avoids dividing by zero.
    const int level = *high == *low ? 3 : static_cast<int>((value - *low) / (*high - *low) * 7 + 0.5);
    line += kBlocks[std::clamp(level, 0, 7)];
  }
  return line;
}

TrendChart::TrendChart(std::ostream& out, std::string heading, std::size_t width, ChartWords words)
    : out_(out), heading_(std::move(heading)), width_(width), words_(std::move(words)) {}

void TrendChart::add(const history::Sample& sample) {
  if (series_.empty()) {
    for (const auto& reading : sample.readings) series_.push_back({reading.variable, reading.unit, {}});
  }
  std::size_t name_width = 0;
  for (std::size_t i = 0; i < series_.size() && i < sample.readings.size(); ++i) {
    Series& s = series_[i];
    const double value = sample.readings[i].value;
    s.unit = sample.readings[i].unit;
    s.recent.push_back(value);
    if (s.recent.size() > width_) s.recent.pop_front();
    s.low = s.any ? std::min(s.low, value) : value;
    s.high = s.any ? std::max(s.high, value) : value;
    s.last = value;
    s.any = true;
  }
  if (drawn_) {
    out_ << "\x1b[" << series_.size() << "A";  // back to the first line of the chart
  } else {
    out_ << heading_ << "\n";
    drawn_ = true;
  }
  for (const auto& s : series_) name_width = std::max(name_width, columns(s.name));
  for (const auto& s : series_) {
    const std::string unit = s.unit.empty() ? "" : " " + s.unit;
    std::string spark = sparkline(s.recent);
    // Blocks are three bytes wide in UTF-8 and one column on the screen.
    spark.append(width_ > s.recent.size() ? width_ - s.recent.size() : 0, ' ');
    const std::string padding(name_width - columns(s.name), ' ');
    // Lowest, highest and latest with the same decimals, as many as tell them apart.
    const auto numbers = history::axis_numbers({s.low, s.high, s.last});
    out_ << "\r\x1b[K" << s.name << padding << "  " << spark << "  " << words_.lowest << " " << numbers[0] << "  "
         << words_.highest << " " << numbers[1] << "  " << words_.latest << " " << numbers[2] << unit << "\n";
  }
  out_ << std::flush;
}

}  // namespace qirhost
