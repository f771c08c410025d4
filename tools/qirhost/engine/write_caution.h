// Values an engineer confirms before they are written, whoever sends them (a write, a download): a range,
// a unit or an output function changes what the loop current means, and a range or an output function
// moves the loop current itself, so a control loop reading it should be in manual first.
#pragma once

#include <string>
#include <vector>

#include "hart/definitions.h"
#include "qirhart/session.h"

namespace qirhost {

enum class CautionKind { kRange, kUnit, kOutputFunction };

struct WriteCaution {
  std::wstring name;
  CautionKind kind = CautionKind::kRange;
  bool moves_loop = false;  // the loop current may change when it is written
};

// Those of `names` that ask for a confirmation, in their order.
std::vector<WriteCaution> write_cautions(hart::Definitions& definitions, const std::vector<std::wstring>& names);

// "the loop current may change (Range 1, Dual Range): ..." naming by label the cautions that move the loop;
// "" when none does.
std::string loop_warning(qirhart::Session& host, const std::vector<WriteCaution>& cautions,
                         const std::string& language);

}  // namespace qirhost
