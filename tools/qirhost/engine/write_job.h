// A write of typed values as a job, the same for every front end: every value is checked before anything is
// sent (all or none), then one write transaction sends them in order, units first, each value read back;
// what the device recalculated from the new values is read again when asked.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qirhart/session_definitions.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost {

class WriteJob {
 public:
  struct Setup {
    store::Store* trail = nullptr;
    std::string source = "write";  // as the audit trail names who sent
    std::string reason;            // why, kept with each value
    std::string language = "en";   // of the refusals, warnings and the values read back
  };
  WriteJob(DeviceSession& device, Setup setup);

  // Parses and checks every value as checked_assignments does (BadInput, WriteRefused).
  void check(const std::vector<TypedValue>& typed);
  const std::vector<Assignment>& assignments() const { return assignments_; }
  // What the device would take but the engineer most likely did not mean (a range above the sensor).
  std::vector<std::string> warnings();
  // A value that takes the device off the loop current or out of reach, for the front end to confirm first.
  std::optional<ReachingChange> reaching() const { return reaching_change(assignments_); }

  struct Result {
    std::vector<std::pair<std::wstring, WriteResult>> values;  // in the order given
    std::vector<std::wstring> refreshed;                       // read again: recalculated by the device
    std::vector<std::string> lost_records;                     // sent, confirmed, but not in the trail
    int status = 0;                                            // as the command line's exit status
    bool stopped = false;                                      // a stop ended it early
  };
  struct Run {
    StopSignal* stop = nullptr;  // looked at before each command goes out
    Notices* notices = nullptr;  // each value read back and each failure, as it happens
    bool refresh_recalculated = false;
    bool before_and_after = false;  // each read-back notice with what the device held before
  };
  // The checked values, sent; only once check() has passed.
  Result write(const Run& run);

 private:
  DeviceSession& device_;
  Setup setup_;
  VariableAccess access_;
  ValueDisplay display_;  // as the host and the trail hold values
  qirhart::SessionDefinitions shown_in_;
  ValueDisplay shown_;  // in the job's language
  std::vector<Assignment> assignments_;
};

}  // namespace qirhost
