// Progress of long work on one terminal line, rewritten for each step with the time the work has taken so
// far ("reading 12 of 31: command 144 (flow_damping_value), 4 s"), and cleared at the end. Nothing is shown when
// standard error is no terminal: a script's log gets only what it asked for.
#pragma once

#include <chrono>
#include <string>

#include "tools/qirhost/engine/configuration_upload.h"

namespace qirhost {

class TerminalProgress {
 public:
  TerminalProgress();
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // The line with the seconds since the work began; an empty line clears it.
  void show(const std::string& line);
  // The upload's reads as they go ("reading N of M: command C (names), S s"); nothing without a terminal.
  UploadProgress reporter();

 private:
  bool shown_;
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

}  // namespace qirhost
