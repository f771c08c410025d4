// A trend as a job, the same for every front end: the variables read at an interval, or taken from the
// device's burst frames, until a stop, a set length or a failed read ends it. Each sample goes into the
// history and to the front end as it is read (a chart, a CSV, the page's events).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/stop_signal.h"
#include "tools/qirhost/engine/trend_sampler.h"

namespace qirhost {

// The intervals a trend samples at, in seconds: from a tenth of a second (a few commands' time on the line)
// to an hour.
constexpr double kShortestTrendInterval = 0.1;
constexpr double kLongestTrendInterval = 3600;
// Why `seconds` is no interval a trend samples at, naming the value as the front end asked for it
// (`--interval`, `"interval"`); nothing when it is one.
std::optional<std::string> trend_interval_refusal(const std::string& named, double seconds);

class TrendJob {
 public:
  using Seconds = std::chrono::duration<double>;
  struct Setup {
    Seconds interval{5.0};
    std::optional<Seconds> duration;  // none: until stopped
    // Each sample is the first burst frame of command 3 at or after its time; burst mode is on for the
    // trend and off after it, and nothing is sent for a sample.
    bool burst = false;
    // A read that fails is told and its sample skipped, and the trend goes on (a page that watches for
    // long); otherwise the failure ends the trend (a script that wants every sample).
    bool skip_failed_samples = false;
    store::Store* historian = nullptr;  // every sample kept in its history; none keeps nothing
  };
  // The sampler is set up at once (BadInput as TrendSampler throws it, and when burst frames would not carry
  // every variable).
  TrendJob(DeviceSession& device, std::vector<std::wstring> variables, Setup setup);

  const std::vector<std::wstring>& variables() const { return sampler_.variables(); }
  Seconds interval() const { return setup_.interval; }

  struct Result {
    long taken = 0;
    std::string failure;  // what ended the trend early, worded to follow "the trend ends: "
    int status = 0;       // as the command line's exit status: the stop's, 1 after a failure, else 0
  };
  using Sampled = std::function<void(const history::Sample&)>;
  // Before each sample, the device for it: a lock held while the sample is read, or one that owns nothing
  // when another job holds the device (that sample is skipped). Without it the device is always the trend's.
  using Borrow = std::function<std::unique_lock<std::mutex>()>;
  Result run(const StopSignal& stop, const Sampled& sampled, Notices& notices, const Borrow& borrow = {});

 private:
  Result poll(const StopSignal& stop, const Sampled& sampled, Notices& notices, const Borrow& borrow);
  Result follow_bursts(const StopSignal& stop, const Sampled& sampled);
  void keep(const history::Sample& sample, const Sampled& sampled);
  // The time a sample due `due` after the start is stamped with.
  history::Time stamp(Seconds due) const;

  DeviceSession& device_;
  Setup setup_;
  TrendSampler sampler_;
  std::int64_t device_id_;
  history::Time started_ = std::chrono::system_clock::now();
};

}  // namespace qirhost
