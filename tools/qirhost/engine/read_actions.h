// The methods the component names as a variable's read actions, run by the host after each read of the
// variable, as a host does: after every reply that carries `device_status`, its read action condenses the
// device status and the last communication's outcome into `header_state` and `header_status`, which the
// header menu shows. The host keeps `__QIR__LASTCOMMUNICATIONSTATUS` for it: 0 after an answered exchange
// without a communication error, else the communication status (or 255 for no answer at all).
#pragma once

#include <map>
#include <vector>

#include "hart/hart_channel.h"
#include "qirhart/session.h"

namespace qirhost {

class ReadActions {
 public:
  ReadActions(qirhart::Session& host, hart::CommandChannel& channel);

  // After an exchange: the last communication's status, then the read actions of every variable the
  // reply carried, each action once, in the order of the reply.
  void after(const hart::Exchange& exchange);

 private:
  const std::vector<host::WText>& actions_of(const host::WText& variable);
  void run(const host::WText& method);

  qirhart::Session& host_;
  hart::CommandChannel& channel_;
  std::map<host::WText, std::vector<host::WText>> actions_;  // by variable, computed once
};

}  // namespace qirhost
