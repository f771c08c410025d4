// Running the real qirhost as an engineer does at a terminal: standard error on a pseudo-terminal, standard
// output and input elsewhere, and what the terminal showed read back.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/qirhost.h"

namespace qirtest {

// Standard error on a terminal, standard output on /dev/null: what the engineer sees while the output goes
// to a file or another program.
inline std::string standard_error_on_a_terminal(const std::vector<std::string>& args) {
  int terminal = -1, line = -1;
  if (openpty(&terminal, &line, nullptr, nullptr, nullptr) != 0) return {};
  const int out = open("/dev/null", O_WRONLY);
  const pid_t pid = detail::spawn(qirhost_command(args), out, line, out, 60);
  close(line);
  close(out);
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  waitpid(pid, nullptr, 0);
  return seen;
}

}  // namespace qirtest
