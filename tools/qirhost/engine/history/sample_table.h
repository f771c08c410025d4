// A SampleTable laid out from rows a database gives one variable at a time, ordered by time, as every
// backend of the history reads them; and the history's times as the databases keep them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/qirhost/engine/history/samples.h"

namespace qirhost::history {

// Times are kept as whole milliseconds since 1970-01-01T00:00:00Z: compact, and ordered as time is.
std::int64_t millis(Time time);
Time from_millis(std::int64_t ms);

class SampleTableMaker {
 public:
  explicit SampleTableMaker(const std::vector<std::string>& variables);
  // The variable in `column` held `value` (in `unit`) at `time`; each column's rows in time order.
  void add(std::size_t column, std::int64_t time, double value, const std::string& unit);
  // The next column's rows begin.
  void next_column() { hint_ = rows_.end(); }
  SampleTable table() &&;

 private:
  SampleTable table_;
  std::map<std::int64_t, std::vector<std::optional<double>>> rows_;
  std::map<std::int64_t, std::vector<std::optional<double>>>::iterator hint_;
};

}  // namespace qirhost::history
