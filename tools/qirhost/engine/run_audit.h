// A method run in the audit trail: one record of the run (the method, its start and end, how it ended,
// its exit status), one for every value the run's commands carried to the device, and, for a calibrating
// method, its calibration (run_calibration.h).
#pragma once

#include <map>
#include <string>

#include "hart/command_channel.h"
#include "hart/definitions.h"
#include "hart/value_store.h"
#include "qirhart/runtime/events.h"
#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/run_calibration.h"
#include "tools/qirhost/engine/run_outcome.h"

namespace qirhost {

class RunAudit final : public qirhart::runtime::EventSink {
 public:
  // Records the run's start; throws audit::AuditError when the trail cannot keep it. `reason`: why the
  // run was made, kept with each of its records.
  RunAudit(store::Store& trail, const std::string& method, hart::Definitions& definitions,
           hart::ValueStore& values, Notices& notices, std::string reason = {});

  void event(const qirhart::runtime::Event& event) override;
  // A value the host read from the device during the run, the first time: what the device held before
  // the run's commands changed it.
  void device_read(const std::wstring& name) { before_.set(name, values_.get(name)); }
  // An exchange of the method's (ReadingChannel::on_exchange): what its request carried on the line, the
  // response code, and what the reply echoed.
  void exchanged(int command, const hart::CommandOutcome& outcome, const hart::ValueStore& values);
  // Records the run's end as `end` says; answers the run's exit status, a failure when the trail lost a
  // record (said in the notices).
  int finish(int exit_status, RunEnd end);

 private:
  void keep(const audit::Entry& entry);

  store::Store& trail_;
  Notices& notices_;  // a record the trail could not keep is said there
  std::string method_;
  hart::Definitions& definitions_;
  hart::ValueStore& values_;
  hart::ValueStore before_;  // as the run found the device
  audit::Device device_;
  std::string reason_;
  std::int64_t run_ = 0;
  RunCalibration calibration_;
  bool lost_ = false;  // a record the trail could not keep
};

}  // namespace qirhost
