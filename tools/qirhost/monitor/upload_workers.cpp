/*
 * Threads share one locked queue: queue() appends and wakes one worker, and work() takes from the
 * front until the destructor ends it.
 */
#include "tools/qirhost/monitor/upload_workers.h"

namespace qirhost::monitor {

UploadWorkers::UploadWorkers(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

UploadWorkers::~UploadWorkers() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, or a worker between its check and its sleep could miss the wake-up and
    // join() would hang.
    ending_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void UploadWorkers::queue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_one();
}

void UploadWorkers::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    // Empty here means ending_ is set; while jobs remain, the worker keeps taking them.
    if (jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Other workers and queue() need the mutex while the job runs.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace qirhost::monitor
