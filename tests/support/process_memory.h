// The memory a process holds, as the system reports it, for recording what a test's load costs.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace qirtest {

// The resident set of process `pid` (0: this process) in KiB; -1 when it cannot be read.
inline long resident_kib(pid_t pid = 0) {
  std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace qirtest
