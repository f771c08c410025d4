// A trend drawn live on a terminal: one line per variable (named as each reading names it) with a sparkline
// of its latest samples, the lowest, highest and latest value and the unit; the lines are redrawn in place
// at each sample.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "tools/qirhost/engine/history/samples.h"

namespace qirhost {

// The values as block characters from ▁ (the lowest) to █ (the highest); all ▄ when they are equal.
std::string sparkline(const std::deque<double>& values);

// The words before the lowest, highest and latest value.
struct ChartWords {
  std::string lowest = "min";
  std::string highest = "max";
  std::string latest = "last";
};

class TrendChart {
 public:
  static constexpr std::size_t kWidth = 48;  // the latest samples a line shows

  // `heading` is shown once, above the lines.
  TrendChart(std::ostream& out, std::string heading, std::size_t width = kWidth, ChartWords words = {});
  void add(const history::Sample& sample);

 private:
  struct Series {
    std::string name;
    std::string unit;
    std::deque<double> recent;
    double low = 0, high = 0, last = 0;
    bool any = false;
  };

  std::ostream& out_;
  std::string heading_;
  std::size_t width_;
  ChartWords words_;
  std::vector<Series> series_;
  bool drawn_ = false;
};

}  // namespace qirhost
