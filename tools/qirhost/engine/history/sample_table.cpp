/*
 * Merges columns that arrive one after another into rows by time. A map keyed by milliseconds
 * collects them, and its ascending order gives the finished table its oldest-first rows.
 */
#include "tools/qirhost/engine/history/sample_table.h"

namespace qirhost::history {

std::int64_t millis(Time time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Time from_millis(std::int64_t ms) { return Time(std::chrono::milliseconds(ms)); }

SampleTableMaker::SampleTableMaker(const std::vector<std::string>& variables) : hint_(rows_.end()) {
  table_.variables = variables;
  table_.units.resize(variables.size());
}

void SampleTableMaker::add(std::size_t column, std::int64_t time, double value, const std::string& unit) {
  // Rows come in time order, so each lands just after the one before.
  hint_ = rows_.try_emplace(hint_, time, table_.variables.size());
  // A time that an earlier column brought keeps its row, and only this column's slot is written;
  // slots not written stay empty.
  hint_->second[column] = value;
  table_.units[column] = unit;
  ++hint_;
}

// Moves the contents out, so the maker is spent afterwards.
SampleTable SampleTableMaker::table() && {
  table_.rows.reserve(rows_.size());
  for (auto& [time, values] : rows_) table_.rows.push_back({from_millis(time), std::move(values)});
  return std::move(table_);
}

}  // namespace qirhost::history
