// Numbers as a chart's axis and legend show them: all with the same decimals, just enough to tell the
// different ones apart (27.10, 27.15, 27.20; never 27.142857142857), so that a label says what it marks.
#pragma once

#include <string>
#include <vector>

namespace qirhost::history {

// The texts of `values`, in their order: the fewest decimals (none to twelve) that give different values
// different texts; values that are all the same keep up to six significant digits.
std::vector<std::string> axis_numbers(const std::vector<double>& values);

}  // namespace qirhost::history
