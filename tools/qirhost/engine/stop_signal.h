// What asks a job to stop: Ctrl-C or SIGTERM on the command line, the page's Abort, the last page closing,
// the server stopping. Each front end maps its own causes onto one of these and hands it to the job, which
// looks at it wherever it may stop without leaving the device half changed (after the exchange on the
// line, between the values of a write, at a method's prompt). Nothing of it is process-wide: two jobs in
// one process stop independently.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qirhost {

class StopSignal {
 public:
  virtual ~StopSignal() = default;
  virtual bool requested() const = 0;
  // The status a job stopped by it ends with (130 for Ctrl-C, 143 for SIGTERM); 0 while none came.
  virtual int exit_status() const = 0;
  // Lets `time` pass. `cuttable`: a stop ends the wait early (answers false); otherwise the time is waited in
  // full, since the device needs it (an abort method's pause).
  virtual bool wait(std::chrono::milliseconds time, bool cuttable) const = 0;
  // What the job is still doing while it stops, and what it leaves behind if it is ended at once: for a
  // front end that tells the one who asked it to stop (a second Ctrl-C). One line each.
  virtual void set_notes(const std::string& still_doing, const std::string& last_words) {
    (void)still_doing;
    (void)last_words;
  }
};

// A stop signal set by a call: the workbench's runs, a job started by a test.
class StopFlag final : public StopSignal {
 public:
  // `status`: what the job's result says it ended with.
  void request(int status) {
    {
      std::lock_guard lock(mutex_);
      if (status_ == 0) status_ = status;
    }
    changed_.notify_all();
  }
  bool requested() const override { return exit_status() != 0; }
  int exit_status() const override {
    std::lock_guard lock(mutex_);
    return status_;
  }
  bool wait(std::chrono::milliseconds time, bool cuttable) const override {
    std::unique_lock lock(mutex_);
    if (!cuttable) {
      lock.unlock();
      std::this_thread::sleep_for(time);
      return true;
    }
    return !changed_.wait_for(lock, time, [this] { return status_ != 0; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int status_ = 0;
};

}  // namespace qirhost
