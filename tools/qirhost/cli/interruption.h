// SIGINT and SIGTERM as the engineer's request to stop what qirhost is doing to a device.
//
// main() installs the handlers before any subcommand runs. Until a subcommand arms them, a signal ends the
// program at once with exit_status() (130 for SIGINT, 143 for SIGTERM): nothing it did needs undoing.
// A subcommand that must not leave the device half changed arms them and then looks at requested()
// whenever it may stop:
//
//   Interruption& interruption = Interruption::instance();
//   interruption.arm();
//   for (const auto& step : steps) {
//     send(step);                                        // the transaction on the line finishes first
//     if (interruption.requested()) return interruption.exit_status();
//   }
//
// Once armed, the first signal sets requested() and makes wake_fd() readable (poll() it beside a
// terminal, or wait with wait()); the links ride out interrupted system calls, so an exchange completes.
// The second signal writes the note of what is still being done (set_notes) to standard error; the third
// writes the warning and ends the program at once with exit_status().
#pragma once

#include <chrono>
#include <string>

#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost {

class Interruption final : public StopSignal {
 public:
  // The process's one interruption state; the first call installs the handlers.
  static Interruption& instance();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // From now on signals are counted instead of ending the program.
  void arm();
  bool requested() const override;
  // 128 + the first signal's number (130 SIGINT, 143 SIGTERM); 0 while none came.
  int exit_status() const override;
  // Readable from the first signal on.
  int wake_fd() const;
  // What the second signal tells ("still running abort method ...") and the warning the third leaves
  // behind, each on standard error after the program's name.
  void set_notes(const std::string& still_doing, const std::string& last_words) override;

  // Lets `time` pass on the wall clock. `cuttable`: the first signal ends the wait early (answers false);
  // otherwise only the third signal does, by ending the program.
  bool wait(std::chrono::milliseconds time, bool cuttable) const override;

 private:
  Interruption();
};

}  // namespace qirhost
