// Running the qirhost program as an engineer's script does: arguments in, exit status and both output
// streams back. Every run is bounded in time (the program is killed when it overruns).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qirtest {

// Every program a test starts keeps its files (the audit trail) in a folder of the tests, never in the
// home folder of whoever runs them.
inline const std::filesystem::path kTestDataHome = [] {
  const auto folder = std::filesystem::temp_directory_path() / ("qir-test-data-home-" + std::to_string(getuid()));
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  return folder;
}();

struct ProgramRun {
  int status = -1;      // exit status; 128 + signal when killed
  bool killed = false;  // ended by a signal it did not handle (InteractiveProgram only)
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
  // Standard error goes to `err` (the caller keeps it) or, by default, nowhere.
  explicit BackgroundProgram(const std::vector<std::string>& args, unsigned limit_seconds = 60, int err = -1) {
    int out[2];
    if (pipe(out) != 0) return;
    const int in = open("/dev/null", O_RDONLY);
    const int nowhere = err < 0 ? open("/dev/null", O_WRONLY) : -1;
    pid_ = detail::spawn(args, out[1], err < 0 ? nowhere : err, in, limit_seconds);
    close(out[1]);
    close(in);
    if (nowhere >= 0) close(nowhere);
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

  pid_t pid() const { return pid_; }

  // Ends the program (SIGTERM, or the signal given) and answers its exit status.
  int stop(int signal = SIGTERM) {
    if (pid_ <= 0) return status_;
    kill(pid_, signal);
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

// A program driven as an engineer at a terminal drives it, through pipes: answers written to its standard
// input, its output read until a prompt appears, signals sent to it (an interrupt) while it waits.
class InteractiveProgram {
 public:
  explicit InteractiveProgram(const std::vector<std::string>& args, unsigned limit_seconds = 60) {
    ::signal(SIGPIPE, SIG_IGN);  // an answer typed after the program ended must not end the test
    // The program must hold no copy of the ends kept here, or it never reads the end of its input.
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = detail::spawn(args, out[1], err[1], in[0], limit_seconds);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    fds_[0] = out[0];
    fds_[1] = err[0];
  }
  ~InteractiveProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, fds_[0], fds_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  InteractiveProgram(const InteractiveProgram&) = delete;
  InteractiveProgram& operator=(const InteractiveProgram&) = delete;

  // Reads standard output (or standard error) until `text` appears after what earlier waits found;
  // false when the program ends or `limit` passes first.
  bool wait_for_out(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return wait_for(0, text, limit);
  }
  bool wait_for_err(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return wait_for(1, text, limit);
  }
  void type(const std::string& line) { (void)!write(in_, line.data(), line.size()); }
  // The terminal goes away: the program reads the end of its input.
  void end_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void signal(int number) { kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // Waits for the program's end and answers everything it wrote.
  ProgramRun finish() {
    end_input();
    while (read_some(-1)) {
    }
    int wait_status = 0;
    waitpid(pid_, &wait_status, 0);
    pid_ = -1;
    run_.status = detail::exit_status(wait_status);
    run_.killed = WIFSIGNALED(wait_status);
    return run_;
  }

 private:
  std::string& stream(int i) { return i == 0 ? run_.out : run_.err; }

  bool wait_for(int i, const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto at = stream(i).find(text, seen_[i]); at != std::string::npos) {
        seen_[i] = at + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
  }

  // Reads what either stream has; false once both ended or nothing came in time.
  bool read_some(int timeout_ms) {
    pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    if (poll(fds, 2, timeout_ms) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds_[i], buffer, sizeof buffer);
      if (n > 0) {
        stream(i).append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds_[i]);
        fds_[i] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int fds_[2] = {-1, -1};
  std::size_t seen_[2] = {0, 0};
  ProgramRun run_;
};

}  // namespace qirtest
