// What a calibrating method run leaves for the audit trail: the levels the loop current was fixed at (the
// loop test, the D/A trim: command 40), and at each level the reference meter's readings the engineer
// entered and what the trim commands sent (the D/A trim: commands 45 and 46). As found is the first
// reading at a level; as left is the level itself once the engineer answered that the meter shows it
// (the D/A trim's "equal to reference meter?" after a trim the device took). The loop test takes no
// readings: its points say what was asked and what the device answered it is fixed at.
#pragma once

#include <string>
#include <vector>

#include "hart/command_channel.h"
#include "hart/definitions.h"
#include "qirhart/runtime/events.h"
#include "tools/qirhost/engine/audit/audit_entry.h"

namespace qirhost {

class RunCalibration {
 public:
  RunCalibration(const std::string& method, hart::Definitions& definitions, const hart::ValueStore& values);

  // Whether the method calibrates (the loop test, the D/A trim).
  bool calibrating() const { return calibrating_; }
  void event(const qirhart::runtime::Event& event);
  // An exchange of the run's, the values it went out with and the reply stored into them.
  void exchanged(int command, const hart::CommandOutcome& outcome, const hart::ValueStore& values);
  const std::vector<audit::CalibrationPoint>& points() const { return points_; }

 private:
  hart::Definitions& definitions_;
  const hart::ValueStore& values_;
  bool calibrating_ = false;
  bool takes_readings_ = false;  // value entries are reference meter readings
  int depth_ = 0;                // bodies running: 1 the method, 2 one of its abort methods
  bool trim_taken_ = false;      // the last trim at this level was taken by the device
  std::vector<audit::CalibrationPoint> points_;
};

}  // namespace qirhost
