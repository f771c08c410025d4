#include "tools/qirhost/cli/interruption.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>

namespace qirhost {
namespace {

// The handler reads only these: lock-free atomics and texts that are never freed.
std::atomic<bool> signals_armed{false};
std::atomic<int> first_signal{0};
std::atomic<int> signal_count{0};
int wake_pipe[2] = {-1, -1};
std::atomic<const char*> still_doing_note{"qirhost: stopping: the exchange on the line finishes first\n"};
std::atomic<const char*> last_words_note{"qirhost: ended at once: the device may be left half changed\n"};

// Notes outlive every signal that may still read them.
std::mutex notes_mutex;
std::deque<std::string> kept_notes;

void write_note(const char* text) {
  if (text) (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

extern "C" void on_stop_signal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  first_signal.compare_exchange_strong(none, signal);
  if (!signals_armed.load()) _exit(128 + signal);
  const int count = ++signal_count;
  if (count == 2) write_note(still_doing_note.load());
  if (count >= 3) {
    write_note(last_words_note.load());
    _exit(128 + first_signal.load());
  }
  const char byte = 1;
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

const char* keep(const std::string& line) {
  std::lock_guard lock(notes_mutex);
  return kept_notes.emplace_back(line + "\n").c_str();
}

}  // namespace

Interruption& Interruption::instance() {
  static Interruption interruption;
  return interruption;
}

Interruption::Interruption() {
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Reads and writes of the links and the terminal resume; poll() and the waits return early regardless.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void Interruption::arm() { signals_armed.store(true); }

bool Interruption::requested() const { return signal_count.load() > 0; }

int Interruption::exit_status() const {
  const int signal = first_signal.load();
  return signal ? 128 + signal : 0;
}

int Interruption::wake_fd() const { return wake_pipe[0]; }

void Interruption::set_notes(const std::string& still_doing, const std::string& last_words) {
  still_doing_note.store(keep("qirhost: " + still_doing));
  last_words_note.store(keep("qirhost: " + last_words));
}

bool Interruption::wait(std::chrono::milliseconds time, bool cuttable) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + time;
  pollfd wake{wake_fd(), POLLIN, 0};
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    if (cuttable && requested()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // Without a cut the wake descriptor stays out of the poll: it is readable for good after a signal.
    ::poll(&wake, cuttable ? 1 : 0, static_cast<int>(left));
  }
  return !(cuttable && requested());
}

}  // namespace qirhost
