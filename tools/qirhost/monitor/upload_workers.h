// The few threads the monitor's configuration uploads run on, off the loop's thread: each upload holds
// sessions of the component while it runs, so only as many run at once as there are workers; the rest wait
// their turn in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qirhost::monitor {

class UploadWorkers {
 public:
  explicit UploadWorkers(std::size_t count);
  // Runs every job queued before it returns.
  ~UploadWorkers();
  UploadWorkers(const UploadWorkers&) = delete;
  UploadWorkers& operator=(const UploadWorkers&) = delete;

  void queue(std::function<void()> job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qirhost::monitor
