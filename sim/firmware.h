// What the device does with a request it understood: the checks and the effects of each command.
#pragma once

#include "sim/device.h"

namespace sim {

class Firmware {
 public:
  Firmware(Device& device, const CommandDef& command) : d_(device), command_(command) {}
  // Checks and carries out the decoded request; answers the response code.
  int run(Decoded& request);

  // Response codes of the checks, each only where the command lists it.
  int write_protection();
  // Enumeration, limits and handling of every value the request would store; 0 when all pass.
  int check_values(const Decoded& request);
  void apply(const Decoded& request);

 private:
  int listed(int code, int otherwise = 0) const { return command_.response(code) ? code : otherwise; }
  int write_range(Decoded& request);
  int fixed_current(Decoded& request);
  int trim(Decoded& request, double nominal);
  int master_reset();
  int units(Decoded& request);
  int member(Decoded& request, bool write);
  void changed() { d_.state_.config_changed = true; }
  Variant value(const Decoded& request, const WText& name) const;
  double number(const WText& name) const { return host::to_double(d_.values_.get(name)); }

  Device& d_;
  const CommandDef& command_;
};

}  // namespace sim
