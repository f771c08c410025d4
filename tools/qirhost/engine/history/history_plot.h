// Samples drawn as a self-contained SVG document: one panel per variable, stacked over one time axis, each
// with its own value axis labelled with the variable's unit, and one line (polyline) per variable. A long
// range is thinned to the lowest and highest value of each pixel column, so peaks stay visible.
#pragma once

#include <string>

#include "tools/qirhost/engine/history/samples.h"

namespace qirhost::history {

std::string svg_plot(const SampleTable& table);

}  // namespace qirhost::history
