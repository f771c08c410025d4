// Samples of device variables over time, as a trend takes them and the historian gives them back.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qirhost::history {

using Time = std::chrono::system_clock::time_point;

struct Reading {
  std::string variable;
  double value = 0;
  std::string unit;  // as the host showed it; "" when the value has none
};

// What one look at the device gave: every reading stamped with the time the look began.
struct Sample {
  Time time;
  std::vector<Reading> readings;
};

// One device's samples, as a batch of several devices' carries them.
struct DeviceSamples {
  std::int64_t device_id = 0;
  std::vector<Sample> samples;
};

// Samples laid out by time: one row per time, one column per variable (nothing where a variable has no
// value at that time).
struct SampleTable {
  struct Row {
    Time time;
    std::vector<std::optional<double>> values;
  };
  std::vector<std::string> variables;
  std::vector<std::string> units;  // each variable's latest unit
  std::vector<Row> rows;           // oldest first
};

}  // namespace qirhost::history
