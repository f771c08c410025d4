// The whole-device upload qirhost made before it showed a menu or ran a method, kept as the benchmarks'
// baseline: every read command, each indexed one at every index.
#pragma once

#include <string>
#include <vector>

#include "hart/definitions.h"
#include "hart/hart_channel.h"

namespace qirbench {

struct UploadResult {
  int sent = 0;
  std::vector<std::string> unanswered;  // "command 48", "command 144 (variable_array_index 23)"
};

// Sends every read command whose request carries nothing but an index, and each indexed read once for
// every index its index variable offers (the index variable keeps the value it had). Replies go into
// `values`. Command 0 is not among them: the session read it when it checked the device's identity.
UploadResult upload(hart::HartChannel& channel, hart::Definitions& definitions, hart::ValueStore& values);

}  // namespace qirbench
