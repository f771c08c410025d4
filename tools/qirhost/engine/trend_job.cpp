#include "tools/qirhost/engine/trend_job.h"

#include <fmt/format.h>

#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/history/sample_csv.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {

std::optional<std::string> trend_interval_refusal(const std::string& named, double seconds) {
  if (seconds >= kShortestTrendInterval && seconds <= kLongestTrendInterval) return std::nullopt;
  return say(Phrase::kTrendIntervalBounds, "en",
             {named, history::number_text(kShortestTrendInterval), history::number_text(kLongestTrendInterval),
              history::number_text(seconds)});
}
namespace {

// The command the device bursts for a trend: the dynamic variables, the loop current and their units.
constexpr int kBurstCommand = 3;
// A device whose burst frames stop coming for this long ends the trend (a burst period is under a second).
constexpr TrendJob::Seconds kBurstSilence{4.0};
// Waits short enough for a stop to be seen at once between two of them.
constexpr std::chrono::milliseconds kBurstListen(200);

std::string seconds_text(TrendJob::Seconds time) { return history::number_text(time.count()) + " s"; }

std::string samples_kept(long taken) { return fmt::format("; {} samples kept", taken); }

}  // namespace

TrendJob::TrendJob(DeviceSession& device, std::vector<std::wstring> variables, Setup setup)
    : device_(device), setup_(setup), sampler_(device, std::move(variables)), device_id_(device.identity().device_id) {
  if (setup_.burst) sampler_.require_carried_by(kBurstCommand);
}

TrendJob::Result TrendJob::run(const StopSignal& stop, const Sampled& sampled, Notices& notices, const Borrow& borrow) {
  started_ = std::chrono::system_clock::now();
  if (!setup_.burst) return poll(stop, sampled, notices, borrow);
  try {
    return follow_bursts(stop, sampled);
  } catch (const DeviceRefusal& refusal) {
    return {0, refusal.what(), kExitFailure};
  }
}

history::Time TrendJob::stamp(Seconds due) const {
  if (!device_.time_by_caller()) return std::chrono::system_clock::now();
  return started_ + std::chrono::duration_cast<history::Time::duration>(due);
}

void TrendJob::keep(const history::Sample& sample, const Sampled& sampled) {
  if (setup_.historian) setup_.historian->add_samples(device_id_, {sample});
  sampled(sample);
}

// Sample n falls due n intervals after the start, whether or not the samples before it were read: a trend
// that skips one keeps its beat.
TrendJob::Result TrendJob::poll(const StopSignal& stop, const Sampled& sampled, Notices& notices,
                                const Borrow& borrow) {
  Result result;
  const auto started = std::chrono::steady_clock::now();
  for (long slot = 0;; ++slot) {
    const Seconds due = setup_.interval * static_cast<double>(slot);
    if (setup_.duration && due.count() >= setup_.duration->count() - 1e-9) break;
    if (slot > 0) {
      if (device_.let_time_pass(setup_.interval)) {
        if (stop.requested()) break;
      } else {
        const auto wait = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(due) -
                          std::chrono::steady_clock::now();
        if (wait.count() > 0 && !stop.wait(std::chrono::ceil<std::chrono::milliseconds>(wait), /*cuttable=*/true))
          break;
      }
    }
    std::unique_lock<std::mutex> device;
    if (borrow) {
      device = borrow();
      if (!device.owns_lock()) continue;
    }
    std::optional<history::Sample> sample;
    std::string not_read;
    try {
      sample = sampler_.take(stamp(due));
    } catch (const DeviceRefusal& refusal) {
      if (!setup_.skip_failed_samples) return {result.taken, refusal.what() + samples_kept(result.taken), kExitFailure};
      not_read = refusal.what();
    } catch (const std::exception& error) {
      // A link that fails otherwise ends a script's trend as it ends any job.
      if (!setup_.skip_failed_samples) throw;
      not_read = error.what();
    }
    // The device is free again before anyone hears of the sample.
    if (device.owns_lock()) device.unlock();
    if (!sample) notices.notice("a trend sample was not read: " + not_read);
    if (!sample) continue;
    keep(*sample, sampled);
    ++result.taken;
    if (stop.requested()) break;
  }
  result.status = stop.exit_status();
  return result;
}

TrendJob::Result TrendJob::follow_bursts(const StopSignal& stop, const Sampled& sampled) {
  BurstMode burst_mode(device_, kBurstCommand);
  const Seconds began = device_.elapsed();
  Seconds last_burst = began;
  Result result;
  while (!stop.requested()) {
    const Seconds due = setup_.interval * static_cast<double>(result.taken);
    if (setup_.duration && due.count() >= setup_.duration->count() - 1e-9) break;
    auto burst = device_.next_burst(kBurstListen);
    const Seconds now = device_.elapsed() - began;
    if (!burst) {
      if (now - last_burst > kBurstSilence) {
        result.failure =
            "no burst frame from the device for " + seconds_text(now - last_burst) + samples_kept(result.taken);
        result.status = kExitFailure;
        return result;
      }
      continue;
    }
    last_burst = now;
    if (now < due) continue;
    auto sample = sampler_.take(*burst, stamp(now));
    if (!sample) continue;
    keep(*sample, sampled);
    ++result.taken;
  }
  result.status = stop.exit_status();
  return result;
}

}  // namespace qirhost
