// Running the qirhost program as an engineer's script does: arguments in, exit status and both output
// streams back. Every run is bounded in time (the program is killed when it overruns).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qirtest {

struct ProgramRun {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

namespace detail {

inline pid_t spawn(const std::vector<std::string>& args, int out_fd, int err_fd, int in_fd, unsigned limit_seconds) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    alarm(limit_seconds);  // survives exec: an overrunning program is ended by SIGALRM
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

inline int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace detail

// Runs `args` (args[0] the program's path) with standard input from `in` (a file, a terminal), which the
// caller keeps and closes.
inline ProgramRun run_program_with_input(const std::vector<std::string>& args, int in, unsigned limit_seconds = 60) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = detail::spawn(args, out[1], err[1], in, limit_seconds);
  close(out[1]);
  close(err[1]);

  ProgramRun run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  while (open_streams > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run.status = detail::exit_status(wait_status);
  return run;
}

// Runs `args` (args[0] the program's path) with standard input from /dev/null.
inline ProgramRun run_program(const std::vector<std::string>& args, unsigned limit_seconds = 60) {
  const int in = open("/dev/null", O_RDONLY);
  ProgramRun run = run_program_with_input(args, in, limit_seconds);
  close(in);
  return run;
}

// A program that runs beside the test (a server), ended when the object goes.
class BackgroundProgram {
 public:
  explicit BackgroundProgram(const std::vector<std::string>& args, unsigned limit_seconds = 60) {
    int out[2];
    if (pipe(out) != 0) return;
    const int in = open("/dev/null", O_RDONLY);
    const int err = open("/dev/null", O_WRONLY);
    pid_ = detail::spawn(args, out[1], err, in, limit_seconds);
    close(out[1]);
    close(in);
    close(err);
    out_ = out[0];
  }
  ~BackgroundProgram() { stop(); }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The next line the program writes to its standard output (without the newline); empty at its end.
  std::string read_line() {
    std::string line;
    char c;
    while (out_ >= 0 && read(out_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

  // Ends the program (SIGTERM) and answers its exit status.
  int stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int wait_status = 0;
    waitpid(pid_, &wait_status, 0);
    status_ = detail::exit_status(wait_status);
    pid_ = -1;
    if (out_ >= 0) close(out_);
    out_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
};

}  // namespace qirtest
