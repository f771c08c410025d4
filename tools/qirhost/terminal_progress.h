// Progress of long work on one terminal line, rewritten for each step ("reading 12 of 31: command 144
// (flow_damping_value)"), and cleared at the end. Nothing is shown when standard error is no terminal:
// a script's log gets only what it asked for.
#pragma once

#include <string>

#include "tools/qirhost/configuration_upload.h"

namespace qirhost {

class TerminalProgress {
 public:
  TerminalProgress();
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void show(const std::string& line);
  // The upload's reads as they go ("reading N of M: command C (names)"); nothing without a terminal.
  UploadProgress reporter();

 private:
  bool shown_;
};

}  // namespace qirhost
