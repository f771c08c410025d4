/*
 * Finds the shortest common number of decimals by trial: it formats the whole list with none, then
 * one more each round, until no two different values share a text.
 */
#include "tools/qirhost/engine/history/axis_numbers.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace qirhost::history {
namespace {

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << value;
  return out.str();
}

std::string significant(double value, int digits) {
  std::ostringstream out;
  out << std::setprecision(digits) << value;
  return out.str();
}

}  // namespace

std::vector<std::string> axis_numbers(const std::vector<double>& values) {
  constexpr int kMostDecimals = 12;
  if (values.empty()) return {};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::vector<std::string> texts;
  // No number of decimals could tell these apart, so the search below has nothing to find.
  if (*low == *high) {
    for (double value : values) texts.push_back(significant(value, 6));
    return texts;
  }
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
    texts.clear();
    for (double value : values) texts.push_back(fixed(value, decimals));
    // 27.1, 27.15 and 27.2 all read "27" at none, two still coincide at one, and two decimals part
    // them. Equal values are exempt, or a repeated one would force all twelve.
    bool apart = true;
    for (std::size_t i = 0; i < values.size() && apart; ++i)
      for (std::size_t j = i + 1; j < values.size() && apart; ++j)
        apart = values[i] == values[j] || texts[i] != texts[j];
    if (apart) break;
  }
  // "-0" is 0 to a reader.
  for (auto& text : texts)
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return texts;
}

}  // namespace qirhost::history
