/*
 * Draws a table of samples as SVG text in two passes. The first works out each variable's value
 * range and labels, since the widest label of any panel sets the left margin they all share. The
 * second writes the panels from top to bottom, mapping time to x over the whole table's span and
 * value to y over the panel's own range. The points of a line are thinned before they are written,
 * so the size of the document stays bounded by the width of the drawing and not by the number of
 * samples.
 */
#include "tools/qirhost/engine/history/history_plot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/history/axis_numbers.h"
#include "tools/qirhost/engine/markup_text.h"

namespace qirhost::history {
namespace {

constexpr double kWidth = 900, kLeft = 100, kRight = 30, kTop = 30, kPanel = 150, kGap = 50;
// An estimate of a character's width in the 11 px sans-serif of the labels, wide enough for digits.
constexpr double kCharacterWidth = 6.5;
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

// One decimal, a tenth of a pixel, keeps coordinates short. It is for positions; the labels'
// numbers come from axis_numbers.
std::string fixed(double value) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  out << value;
  return out.str();
}

struct Point {
  double x, y;
};

// Per pixel column, the lowest and the highest value in the order they came.
std::vector<Point> thinned(const std::vector<Point>& points) {
  // Two points for each of 900 columns make 1800; a shorter list is drawn as it is.
  if (points.size() < 2 * static_cast<std::size_t>(kWidth)) return points;
  std::vector<Point> kept;
  for (std::size_t begin = 0; begin < points.size();) {
    std::size_t end = begin;
    // A column is a run of neighbouring points with the same whole x, which relies on the points
    // being in time order.
    const double column = std::floor(points[begin].x);
    std::size_t low = begin, high = begin;
    for (; end < points.size() && std::floor(points[end].x) == column; ++end) {
      if (points[end].y > points[low].y) low = end;  // y grows downwards
      if (points[end].y < points[high].y) high = end;
    }
    // The smaller index goes first, so the line keeps its direction in time. For y values 120, 80,
    // 140 in one column, the highest value (80) is kept before the lowest (140), and 120 is
    // dropped. A column whose points are all level keeps one.
    kept.push_back(points[std::min(low, high)]);
    if (low != high) kept.push_back(points[std::max(low, high)]);
    begin = end;
  }
  return kept;
}

// A panel's value range and the texts of its value axis (bottom, middle, top), with the unit.
struct ValueAxis {
  double low = 0, high = 0;
  std::vector<std::string> ticks;
};

ValueAxis value_axis(const SampleTable& table, std::size_t column) {
  ValueAxis axis;
  // The first value found sets both ends; starting from the initial 0 would stretch a range of 20
  // to 25 down to 0.
  bool any = false;
  for (const auto& row : table.rows) {
    if (!row.values[column]) continue;
    axis.low = any ? std::min(axis.low, *row.values[column]) : *row.values[column];
    axis.high = any ? std::max(axis.high, *row.values[column]) : *row.values[column];
    any = true;
  }
  // This also keeps the range from being zero, by which svg_plot divides. A constant 5 gets the
  // axis 4 to 6, and a column without values, still at 0 and 0, gets -1 to 1.
  if (axis.high == axis.low) {  // a flat line in the middle of its panel
    axis.low -= 1;
    axis.high += 1;
  }
  const std::string& unit = table.units[column];
  // The middle takes part in the choice of decimals: 10 to 11 is labelled 10.0, 10.5, 11.0, since
  // whole numbers could not tell 10.5 from its neighbours.
  for (const auto& text : axis_numbers({axis.low, (axis.low + axis.high) / 2, axis.high}))
    axis.ticks.push_back(text + (unit.empty() ? "" : " " + unit));
  return axis;
}

// Columns of text: one per character, whatever its length in UTF-8.
std::size_t characters(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: the three bytes of "°C"
  // count as 2.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string svg_plot(const SampleTable& table) {
  const std::size_t panels = table.variables.size();
  std::vector<ValueAxis> axes;
  // Up to 13 characters fit the usual margin (12 + 13 * 6.5 = 96.5, under 100); 14 push it to 103,
  // and the plot gets narrower by as much because the total width is fixed.
  std::size_t widest = 0;
  for (std::size_t i = 0; i < panels; ++i) {
    axes.push_back(value_axis(table, i));
    for (const auto& tick : axes.back().ticks) widest = std::max(widest, characters(tick));
  }
  // The value labels end 6 px left of the panel: the margin grows with the widest, so that none is cut.
  const double left = std::max(kLeft, 6 + 6 + static_cast<double>(widest) * kCharacterWidth);
  const double height = kTop + panels * (kPanel + kGap);
  const double plot_width = kWidth - left - kRight;
  // Rows are oldest first, so the two ends give the span. An empty table has a span of 0 and still
  // yields its panels, without points or time texts.
  const Time first = table.rows.empty() ? Time{} : table.rows.front().time;
  const Time last = table.rows.empty() ? Time{} : table.rows.back().time;
  const double span = std::chrono::duration<double>(last - first).count();
  auto x_of = [&](Time time) {
    // With a single time there is no span to divide by, so its point stands in the middle.
    if (span <= 0) return left + plot_width / 2;
    return left + std::chrono::duration<double>(time - first).count() / span * plot_width;
  };

  std::ostringstream svg;
  svg << R"(<?xml version="1.0" encoding="UTF-8"?>)" << '\n'
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << kWidth << R"(" height=")" << height
      << R"(" viewBox="0 0 )" << kWidth << ' ' << height << R"(" font-family="sans-serif" font-size="11">)" << '\n'
      << R"(<rect width="100%" height="100%" fill="white"/>)" << '\n';
  for (std::size_t i = 0; i < panels; ++i) {
    const double top = kTop + i * (kPanel + kGap), bottom = top + kPanel;
    const double low = axes[i].low, high = axes[i].high;
    // SVG's y grows downwards, hence the subtraction. In the first panel (top 30, bottom 180) with
    // a range of 4 to 6, the value 5 lands at 180 - 0.5 * 150 = 105.
    auto y_of = [&](double value) { return bottom - (value - low) / (high - low) * kPanel; };

    const std::string& unit = table.units[i];
    const std::string title = table.variables[i] + (unit.empty() ? "" : " [" + unit + "]");
    svg << R"(<g class="panel">)" << '\n'
        << R"(<rect x=")" << left << R"(" y=")" << top << R"(" width=")" << plot_width << R"(" height=")" << kPanel
        << R"(" fill="none" stroke="#999"/>)" << '\n'
        << R"(<text class="axis-label" x=")" << left << R"(" y=")" << top - 8 << R"(" font-weight="bold">)"
        << markup_text(title) << "</text>\n";
    // The value axis: its ends and middle, with the unit.
    for (std::size_t t = 0; t < 3; ++t) {
      // The steps 0, 1, 2 give low, middle and high, the order in which value_axis made the texts;
      // the two must stay in step.
      const double value = low + static_cast<double>(t) / 2 * (high - low);
      svg << R"(<text class="value-tick" x=")" << left - 6 << R"(" y=")" << fixed(y_of(value) + 4)
          << R"(" text-anchor="end">)" << markup_text(axes[i].ticks[t]) << "</text>\n";
    }
    // The time axis: start, middle and end, in UTC.
    const int ticks = span > 0 ? 3 : 1;
    for (int t = 0; t < ticks; ++t) {
      const Time time =
          ticks == 1
              ? first
              : first + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(span * t / 2.0));
      // The outer labels are anchored inwards so that they do not run past the panel's edges.
      const char* anchor = ticks == 1 || t == 1 ? "middle" : (t == 0 ? "start" : "end");
      svg << R"(<text class="time-tick" x=")" << fixed(x_of(time)) << R"(" y=")" << bottom + 16 << R"(" text-anchor=")"
          << anchor << R"(">)" << (table.rows.empty() ? "" : audit::utc_text(time)) << "</text>\n";
    }
    // A row without a value for this variable adds no point, so the line runs straight across the
    // gap.
    std::vector<Point> points;
    for (const auto& row : table.rows)
      if (row.values[i]) points.push_back({x_of(row.time), y_of(*row.values[i])});
    // The colours repeat after the sixth: the seventh panel has the first one's.
    svg << R"(<polyline class="series" data-variable=")" << markup_text(table.variables[i])
        << R"(" fill="none" stroke=")" << kColours[i % std::size(kColours)] << R"(" stroke-width="1.2" points=")";
    bool first_point = true;
    for (const auto& point : thinned(points)) {
      svg << (first_point ? "" : " ") << fixed(point.x) << ',' << fixed(point.y);
      first_point = false;
    }
    svg << R"("/>)" << '\n' << "</g>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace qirhost::history
