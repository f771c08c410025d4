// Values laid over those the host holds while the component judges them (a write's values checked
// together, an edit not yet sent, an entry tried): the session computes attributes from the values it holds,
// and the held ones come back however the judging ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hart/value_store.h"

namespace qirhost {

class LaidOverValues {
 public:
  LaidOverValues(hart::ValueStore& values, const std::vector<std::pair<std::wstring, host::Variant>>& over = {})
      : values_(values), held_(values) {
    for (const auto& [name, value] : over) values_.set(name, value);
  }
  ~LaidOverValues() { values_ = held_; }
  LaidOverValues(const LaidOverValues&) = delete;
  LaidOverValues& operator=(const LaidOverValues&) = delete;

 private:
  hart::ValueStore& values_;
  hart::ValueStore held_;
};

}  // namespace qirhost
