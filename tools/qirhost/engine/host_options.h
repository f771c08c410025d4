// What every job of the engine is given by the front end that starts it, and the error for input the
// engineer got wrong (a folder, a value, a name), which a front end reports as such: the command line with
// exit status 2, the workbench with 400.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/qirhost/engine/notices.h"

namespace qirhost {

struct HostOptions {
  std::string component_folder;  // empty: the folder beside the program
  Notices* notices = nullptr;    // where a job's notices go; nowhere when none are given
  std::string language = "en";   // of the host's own words in what it refuses and reports

  Notices& told() const { return notices ? *notices : no_notices(); }
};

class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A job's outcome as the command line's exit status, which scripts read: every front end words it the same.
inline constexpr int kExitFailure = 1;  // the host, the link or the device failed or refused
inline constexpr int kExitUsage = 2;    // bad input

}  // namespace qirhost
