/*
 * Draws a sample table as SVG text, one panel per variable from top to bottom. The time scale is
 * worked out once from the first and last row and shared by the panels, while each panel finds its
 * own value range. Within a panel the frame and title come first, then the ticks of both axes,
 * then the values turned into pixel points, thinned and written as one line. The rows must be in
 * time order, since both the time span and the thinning rely on it.
 */
#include "tools/qirhost/engine/history/history_plot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/history/sample_csv.h"
#include "tools/qirhost/engine/markup_text.h"

namespace qirhost::history {
namespace {

// In SVG units: the plot runs from x 100 to 870, and the panels begin at y 30, 230, 430 and so on.
constexpr double kWidth = 900, kLeft = 100, kRight = 30, kTop = 30, kPanel = 150, kGap = 50;
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

// Fixed notation with one decimal keeps coordinates short and free of exponents: 123.456 becomes
// 123.5.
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
  // Fewer than 1800 points are drawn as they are. From there on the columns 100 to 870 keep two
  // points each at most, so no more than 1542 remain.
  if (points.size() < 2 * static_cast<std::size_t>(kWidth)) return points;
  std::vector<Point> kept;
  for (std::size_t begin = 0; begin < points.size();) {
    std::size_t end = begin;
    const double column = std::floor(points[begin].x);
    std::size_t low = begin, high = begin;
    for (; end < points.size() && std::floor(points[end].x) == column; ++end) {
      if (points[end].y > points[low].y) low = end;  // y grows downwards
      if (points[end].y < points[high].y) high = end;
    }
    // The lower index goes first, so the line keeps running forward in time. When low and high are
    // the same point, it is kept once.
    kept.push_back(points[std::min(low, high)]);
    if (low != high) kept.push_back(points[std::max(low, high)]);
    begin = end;
  }
  return kept;
}

}  // namespace

std::string svg_plot(const SampleTable& table) {
  const std::size_t panels = table.variables.size();
  const double height = kTop + panels * (kPanel + kGap);
  const double plot_width = kWidth - kLeft - kRight;
  const Time first = table.rows.empty() ? Time{} : table.rows.front().time;
  const Time last = table.rows.empty() ? Time{} : table.rows.back().time;
  const double span = std::chrono::duration<double>(last - first).count();
  auto x_of = [&](Time time) {
    // With a single time, or no rows, there is no span to divide by, so the point goes to the
    // middle of the plot.
    if (span <= 0) return kLeft + plot_width / 2;
    return kLeft + std::chrono::duration<double>(time - first).count() / span * plot_width;
  };

  std::ostringstream svg;
  svg << R"(<?xml version="1.0" encoding="UTF-8"?>)" << '\n'
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << kWidth << R"(" height=")" << height
      << R"(" viewBox="0 0 )" << kWidth << ' ' << height << R"(" font-family="sans-serif" font-size="11">)" << '\n'
      << R"(<rect width="100%" height="100%" fill="white"/>)" << '\n';
  for (std::size_t i = 0; i < panels; ++i) {
    const double top = kTop + i * (kPanel + kGap), bottom = top + kPanel;
    double low = 0, high = 0;
    bool any = false;
    for (const auto& row : table.rows) {
      if (!row.values[i]) continue;
      low = any ? std::min(low, *row.values[i]) : *row.values[i];
      high = any ? std::max(high, *row.values[i]) : *row.values[i];
      any = true;
    }
    // Also keeps y_of from dividing by zero: a constant 5 gets the range 4 to 6, and a variable
    // without values gets -1 to 1.
    if (high == low) {  // a flat line in the middle of its panel
      low -= 1;
      high += 1;
    }
    // SVG's y grows downwards, so the lowest value lies on the panel's bottom edge and the highest
    // on its top edge.
    auto y_of = [&](double value) { return bottom - (value - low) / (high - low) * kPanel; };

    const std::string& unit = table.units[i];
    const std::string title = table.variables[i] + (unit.empty() ? "" : " [" + unit + "]");
    svg << R"(<g class="panel">)" << '\n'
        << R"(<rect x=")" << kLeft << R"(" y=")" << top << R"(" width=")" << plot_width << R"(" height=")" << kPanel
        << R"(" fill="none" stroke="#999"/>)" << '\n'
        << R"(<text class="axis-label" x=")" << kLeft << R"(" y=")" << top - 8 << R"(" font-weight="bold">)"
        << markup_text(title) << "</text>\n";
    // The value axis: its ends and middle, with the unit.
    for (double fraction : {0.0, 0.5, 1.0}) {
      const double value = low + fraction * (high - low);
      // y places the text's baseline, so the 4 units bring the label about level with its value.
      svg << R"(<text class="value-tick" x=")" << kLeft - 6 << R"(" y=")" << fixed(y_of(value) + 4)
          << R"(" text-anchor="end">)" << markup_text(number_text(value) + (unit.empty() ? "" : " " + unit))
          << "</text>\n";
    }
    // The time axis: start, middle and end, in UTC.
    const int ticks = span > 0 ? 3 : 1;
    // For a span of 10 seconds the ticks stand at 0, 5 and 10 seconds after the first row; without
    // a span one tick stands at the single time.
    for (int t = 0; t < ticks; ++t) {
      const Time time =
          ticks == 1
              ? first
              : first + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(span * t / 2.0));
      // The outer labels are anchored inwards, so they do not reach past the ends of the plot.
      const char* anchor = ticks == 1 || t == 1 ? "middle" : (t == 0 ? "start" : "end");
      svg << R"(<text class="time-tick" x=")" << fixed(x_of(time)) << R"(" y=")" << bottom + 16 << R"(" text-anchor=")"
          << anchor << R"(">)" << (table.rows.empty() ? "" : audit::utc_text(time)) << "</text>\n";
    }
    std::vector<Point> points;
    for (const auto& row : table.rows)
      if (row.values[i]) points.push_back({x_of(row.time), y_of(*row.values[i])});
    // The colours repeat after the sixth, so the seventh variable is drawn in the first one's
    // colour.
    svg << R"(<polyline class="series" data-variable=")" << markup_text(table.variables[i])
        << R"(" fill="none" stroke=")" << kColours[i % std::size(kColours)] << R"(" stroke-width="1.2" points=")";
    bool first_point = true;
    // A variable without values still gets its polyline, with an empty list of points.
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
