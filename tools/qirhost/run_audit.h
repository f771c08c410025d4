// A method run in the audit trail: one record of the run (the method, its start and end, how it ended,
// its exit status) and one for every value the run's commands sent to the device.
#pragma once

#include <map>
#include <string>

#include "hart/definitions.h"
#include "hart/value_store.h"
#include "qirhart/runtime/events.h"
#include "tools/qirhost/audit/audit_trail.h"

namespace qirhost {

class RunAudit final : public qirhart::runtime::EventSink {
 public:
  // Records the run's start; throws audit::AuditError when the trail cannot keep it.
  RunAudit(audit::AuditTrail& trail, const std::string& method, hart::Definitions& definitions,
           hart::ValueStore& values);

  void event(const qirhart::runtime::Event& event) override;
  // A value the host read from the device during the run, the first time: what the device held before
  // the run's commands changed it.
  void device_read(const std::wstring& name) { before_.set(name, values_.get(name)); }
  // Records the run's end; answers the run's exit status, a failure when the trail lost a record.
  int finish(int exit_status);

 private:
  void sent(const qirhart::runtime::SendEvent& send);
  void keep(const audit::Entry& entry);

  audit::AuditTrail& trail_;
  std::string method_;
  hart::Definitions& definitions_;
  hart::ValueStore& values_;
  hart::ValueStore before_;  // as the run found the device
  audit::Device device_;
  std::int64_t run_ = 0;
  std::map<std::string, host::Variant> assigned_;  // the run's own values, which its commands send
  bool cancelled_ = false;
  bool aborted_ = false;
  bool lost_ = false;  // a record the trail could not keep
};

}  // namespace qirhost
