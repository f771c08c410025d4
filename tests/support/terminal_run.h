// Running the real qirhost as an engineer does at a terminal: standard error or standard output on a
// pseudo-terminal, the rest elsewhere, and what the terminal showed read back.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/qirhost.h"

namespace qirtest {

namespace detail {

// What the terminal showed of the stream (standard output or standard error) given it; the other and
// standard input on /dev/null.
inline std::string seen_on_a_terminal(const std::vector<std::string>& args, bool standard_output) {
  int terminal = -1, line = -1;
  if (openpty(&terminal, &line, nullptr, nullptr, nullptr) != 0) return {};
  const int out = open("/dev/null", O_RDWR);
  const pid_t pid = standard_output ? spawn(qirhost_command(args), line, out, out, 60)
                                    : spawn(qirhost_command(args), out, line, out, 60);
  close(line);
  close(out);
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  waitpid(pid, nullptr, 0);
  return seen;
}

}  // namespace detail

// Standard error on a terminal, standard output on /dev/null: what the engineer sees while the output goes
// to a file or another program.
inline std::string standard_error_on_a_terminal(const std::vector<std::string>& args) {
  return detail::seen_on_a_terminal(args, false);
}

// Standard output on a terminal: what the engineer sees of a command that draws on it.
inline std::string standard_output_on_a_terminal(const std::vector<std::string>& args) {
  return detail::seen_on_a_terminal(args, true);
}

}  // namespace qirtest
