// Notes for standard error from a thread that must not wait on it (the server's).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qirhost {

// Notes on standard error, written by a thread of their own: standard error may be a pipe nobody reads,
// and a thread that serves clients must never wait on it (every client would wait with it, and a signal
// might find it stuck). A line that finds kMostWaiting lines waiting is dropped and counted; the
// count goes out before the next line taken.
class ErrorNotes {
 public:
  explicit ErrorNotes(std::string prefix) : prefix_(std::move(prefix)), queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_] { queue->write_out(); }).detach();
  }
  // What is waiting goes out if standard error takes it within a moment; the program does not wait longer.
  ~ErrorNotes() {
    std::unique_lock lock(queue_->mutex);
    queue_->closing = true;
    queue_->changed.notify_all();
    queue_->changed.wait_for(lock, std::chrono::milliseconds(200), [this] { return queue_->lines.empty(); });
  }
  ErrorNotes(const ErrorNotes&) = delete;
  ErrorNotes& operator=(const ErrorNotes&) = delete;

  void operator()(const std::string& line) {
    std::lock_guard lock(queue_->mutex);
    if (queue_->lines.size() >= kMostWaiting) {
      ++queue_->dropped;
      return;
    }
    if (queue_->dropped > 0) {
      queue_->lines.push_back(prefix_ + std::to_string(queue_->dropped) +
                              " notes dropped: standard error took them too slowly\n");
      queue_->dropped = 0;
    }
    queue_->lines.push_back(prefix_ + line + "\n");
    queue_->changed.notify_all();
  }

 private:
  static constexpr std::size_t kMostWaiting = 256;

  // Shared with the writing thread, which may outlive the notes while standard error holds it.
  struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    std::size_t dropped = 0;
    bool closing = false;

    void write_out() {
      std::unique_lock lock(mutex);
      for (;;) {
        changed.wait(lock, [this] { return closing || !lines.empty(); });
        if (lines.empty()) return;
        const std::string line = lines.front();
        lock.unlock();
        write_all(line);
        lock.lock();
        lines.pop_front();
        changed.notify_all();
      }
    }
    static void write_all(const std::string& text) {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
          return;
        }
      }
    }
  };
  std::string prefix_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace qirhost
