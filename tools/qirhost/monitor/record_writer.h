// The monitor's records to the store on a thread of its own, never the polling one: events as they come,
// history samples in batches (every batch period, or sooner once a batch's worth waits). While the store
// cannot take them (a database restarted, a full disk) they wait in a bounded buffer and are written once it
// is back; what had to be given up to stay within the bound is told in a notice and, once the store takes
// records again, kept as a "dropped" event with the counts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/store/store.h"

namespace qirhost::monitor {

struct WriterSettings {
  std::size_t event_limit = 10000;    // events waiting for the store
  std::size_t sample_limit = 100000;  // samples waiting: 1,000 devices at 10 s for over a quarter hour
  std::chrono::milliseconds batch_period{1000};
  std::size_t batch_samples = 1000;
  std::chrono::milliseconds first_retry{250};
  std::chrono::milliseconds longest_retry{5000};
  // Told, on the writer's thread, of each "dropped" event once the store kept it.
  std::function<void(const plant::Event&)> dropped;
  std::string host;  // the machine "dropped" events name; "" for the store's signature
};

struct WriterCounts {
  std::uint64_t events_written = 0;
  std::uint64_t samples_written = 0;
  std::uint64_t events_dropped = 0;
  std::uint64_t samples_dropped = 0;
  std::size_t events_waiting = 0;
  std::size_t samples_waiting = 0;
  bool store_reachable = true;
};

class RecordWriter {
 public:
  // `store` and `notices` outlive the writer; from now on the store is used on the writer's terms only.
  RecordWriter(store::Store& store, Notices& notices, WriterSettings settings = {});
  ~RecordWriter();  // close() with a few seconds, unless closed before
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Filed for the thread; return at once.
  void keep(plant::Event event);
  void keep(std::int64_t device_id, history::Sample sample);

  // From any thread, beside the writer's own work: the store takes one caller at a time. Nothing when the
  // store could not keep it (said in a notice).
  std::optional<store::ConfigurationVersion> keep_configuration(store::ConfigurationVersion configuration);

  // Waits until everything filed so far is written or `wait` is over; true when nothing waits.
  bool flush(std::chrono::milliseconds wait);
  // Writes what waits for up to `wait`, then ends the thread; what is left unwritten is said in a notice.
  void close(std::chrono::milliseconds wait);

  WriterCounts counts() const;

 private:
  using Clock = std::chrono::steady_clock;
  using FiledSample = std::pair<std::int64_t, history::Sample>;

  void run();
  bool write_some(std::unique_lock<std::mutex>& lock);
  bool write_events(std::deque<plant::Event>& events);
  bool write_samples(std::deque<FiledSample>& samples);
  void say_drop();
  void failed(const std::string& why);
  void reached();
  bool nothing_waits() const { return events_.empty() && samples_.empty() && in_hand_ == 0; }

  store::Store& store_;
  Notices& notices_;
  const WriterSettings settings_;

  std::mutex store_mutex_;  // one caller of the store at a time: the thread or keep_configuration's

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<plant::Event> events_;
  std::deque<FiledSample> samples_;
  std::size_t in_hand_ = 0;  // records the thread took out and is writing
  WriterCounts counts_;
  std::uint64_t unreported_events_ = 0;  // dropped, not yet in a "dropped" event
  std::uint64_t unreported_samples_ = 0;
  bool drop_said_ = false;
  std::string failure_said_;
  bool closing_ = false;
  bool closed_ = false;
  Clock::time_point close_deadline_;
  std::thread thread_;
};

}  // namespace qirhost::monitor
