// The trend of the page: the trend menu's variables sampled on a thread of its own at the interval, each
// sample sent to every page as it is read and kept in the history database; the latest samples are kept
// for a page that opens later. A sample falls due while a method holds the device is skipped.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/qirhost/engine/json/value_json.h"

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
  // Ends the sampling and waits for the sample being read.
  void halt();
  Json state(const std::string& language);

 private:
  void sample_until_stopped(double interval);
  Json variables_json(const std::string& language);

  static constexpr std::size_t kKept = 600;
  Workbench& workbench_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  std::thread thread_;
  bool running_ = false;
  bool stop_ = false;
  double interval_ = 0;
  std::vector<std::wstring> variables_;
  std::deque<Json> samples_;
};

}  // namespace qirhost::web
