// A method run as a job, the same for every front end: the method's body runs on the device session, the
// host reading the values it needs as it first needs them; the outcome and the audit records follow the
// run. The front end gives the user (a terminal dialogue, a script of answers, the page), a sink for the
// run's events (a transcript, the page), the notices and the stop signal, and shows the result.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qirhart/runtime/events.h"
#include "qirhart/runtime/user_interface.h"
#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/run_outcome.h"
#include "tools/qirhost/engine/run_reads.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost {

// A method the component has but that is not valid for the values the host holds: a host does not offer it.
class MethodNotOffered : public BadInput {
 public:
  using BadInput::BadInput;
};

// The method named, as the host offers it; throws BadInput for no such method (naming the closest) and
// MethodNotOffered for one not valid now.
host::WText offered_method(qirhart::Session& session, const std::string& name, const std::string& language);

struct MethodRunResult {
  int status = 0;  // as the command line's exit status: 0, 1 a device failure left standing, 2 a bad script, 130/143
  RunEnd end = RunEnd::kFailed;
};

class MethodRun {
 public:
  // The run's reads, from now on: what the host reads before it starts the body counts as the run's.
  MethodRun(DeviceSession& device, host::WText method, std::string language);
  MethodRun(const MethodRun&) = delete;
  MethodRun& operator=(const MethodRun&) = delete;

  const host::WText& method() const { return method_; }
  RunReads& reads() { return reads_; }
  // Reads `names` as the run reads, quietly.
  void read(const std::vector<std::wstring>& names) { reader_(names); }

  struct Given {
    qirhart::runtime::UserInterface& user;
    qirhart::runtime::EventSink* shown = nullptr;  // the front end's view of the run's events
    store::Store* trail = nullptr;                 // records the run when given
    std::string reason;                            // why, as the trail keeps it
    StopSignal& stop;
    Notices& notices;
    std::function<void()> starting = {};       // just before the body starts (a terminal arms its interrupts)
    std::function<AnswersEnd()> answers = {};  // after the body has run
    // Where the method's words are read: a failed exchange the method tells there is not told again
    // (RunOutcome).
    RunShown shown_as = RunShown::kNothing;
  };
  // Runs the body to its end, its abort methods included.
  MethodRunResult run(const Given& given);

 private:
  DeviceSession& device_;
  host::WText method_;
  std::string language_;
  RunReads reads_;
  ReadingChannel::Reader reader_;
  ReadsMissing missing_;
  ReadingChannel channel_;
};

}  // namespace qirhost
