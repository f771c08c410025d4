// The program's own version, which `qirhost --version` prints beside the component's and the data set
// format's: raised with every change of what the program offers or writes.
#pragma once

namespace qirhost {

inline constexpr const char* kProgramVersion = "1.0.0";

}  // namespace qirhost
