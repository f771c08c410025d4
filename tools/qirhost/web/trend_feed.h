// The trend of the page: the trend menu's variables sampled on a thread of its own at the interval, each
// sample sent to every page as it is read and kept in the history database; the latest samples are kept
// for a page that opens later. A sample that falls due while a method or a request holds the device is
// skipped. Starting, stopping and halting take turns; the sampling thread has one owner (the one holding
// the control lock), which joins it without holding anything the sampler needs. The locks and their
// order: workbench.h.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/qirhost/engine/json/value_json.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost::store {
class Store;
}

namespace qirhost::web {

class Workbench;

class TrendFeed {
 public:
  explicit TrendFeed(Workbench& workbench) : workbench_(workbench) {}
  ~TrendFeed();
  TrendFeed(const TrendFeed&) = delete;
  TrendFeed& operator=(const TrendFeed&) = delete;

  // {"interval": S} (optional; default the dynamic refresh period, or 5 s). Answers the state as `state`.
  Json start(const Json& request, const std::string& language);
  Json stop(const std::string& language);
  // Ends the sampling for good (the workbench stops) and waits for the sample being read.
  void halt();
  // RequestError 409 while a method holds the device, unless the variables were shown in `language` before.
  Json state(const std::string& language);

 private:
  // With control_ held: the sampler stops, and is waited for.
  void end_sampling();
  // The history the samples are kept in, or none (the pages are told why).
  std::unique_ptr<store::Store> open_history();
  Json variables_json(const std::string& language);

  static constexpr std::size_t kKept = 600;
  Workbench& workbench_;
  std::mutex control_;  // start, stop and halt, one at a time: the owner of thread_
  std::thread thread_;
  bool closed_ = false;  // guarded by control_
  std::mutex mutex_;     // what follows
  bool running_ = false;
  std::shared_ptr<StopFlag> stop_;  // the sampling's, a new one each time it starts
  double interval_ = 0;
  std::vector<std::wstring> variables_;
  std::map<std::string, Json> shown_;  // the variables as last shown, by language: a look while a method runs
  std::deque<Json> samples_;
};

}  // namespace qirhost::web
