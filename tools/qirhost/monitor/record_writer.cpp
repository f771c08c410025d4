/*
 * Takes events and samples into two bounded queues and writes them to the store from a thread of
 * its own, so that a slow or absent store does not hold up the callers. `mutex_` guards the queues
 * and counts, and `store_mutex_` lets one store call through at a time; the writer releases the
 * first while it writes. Records the store refuses return to the front of their queue and are
 * tried again after a growing pause. Records given up are counted, and an event telling of them is
 * written once the store accepts records again.
 */
#include "tools/qirhost/monitor/record_writer.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qirhost::monitor {

namespace {

std::string records_words(std::uint64_t events, std::uint64_t samples) {
  return std::to_string(events) + (events == 1 ? " event" : " events") + " and " + std::to_string(samples) +
         (samples == 1 ? " sample" : " samples");
}

// Files `record` at the end of `queue`, the oldest given up when the queue holds `limit`; answers whether one was.
template <typename Record>
bool within_bound(std::deque<Record>& queue, Record record, std::size_t limit) {
  const bool full = queue.size() >= limit;
  if (full) queue.pop_front();
  queue.push_back(std::move(record));
  return full;
}

// Puts the unwritten records back at the front of `queue`, the newest of them last, as far as `limit`
// allows; answers how many did not fit.
template <typename Record>
std::uint64_t put_back(std::deque<Record>& unwritten, std::deque<Record>& queue, std::size_t limit) {
  // Goes from the newest back, so that when space runs short the oldest are lost. With a limit of
  // 5, four records waiting and A, B, C unwritten, C goes in front of the four, and B and A are
  // counted as lost.
  std::uint64_t lost = 0;
  for (; !unwritten.empty(); unwritten.pop_back()) {
    if (queue.size() < limit) {
      queue.push_front(std::move(unwritten.back()));
    } else {
      ++lost;
    }
  }
  return lost;
}

}  // namespace

RecordWriter::RecordWriter(store::Store& store, Notices& notices, WriterSettings settings)
    : store_(store), notices_(notices), settings_(std::move(settings)) {
  // Started last, since run() uses the settings and the queues at once.
  thread_ = std::thread([this] { run(); });
}

RecordWriter::~RecordWriter() { close(std::chrono::seconds(3)); }

// Wakes the writer at once, unlike a sample, which waits for a full batch or the batch period.
// After close() has begun, records are ignored without being counted.
void RecordWriter::keep(plant::Event event) {
  std::lock_guard lock(mutex_);
  if (closing_) return;
  if (within_bound(events_, std::move(event), settings_.event_limit)) {
    ++counts_.events_dropped;
    ++unreported_events_;
    say_drop();
  }
  changed_.notify_all();
}

void RecordWriter::keep(std::int64_t device_id, history::Sample sample) {
  std::lock_guard lock(mutex_);
  if (closing_) return;
  if (within_bound(samples_, FiledSample(device_id, std::move(sample)), settings_.sample_limit)) {
    ++counts_.samples_dropped;
    ++unreported_samples_;
    say_drop();
  }
  if (samples_.size() >= settings_.batch_samples) changed_.notify_all();
}

// The caller holds `mutex_`. write_some() clears the flag once the store has taken the event that
// tells of the loss.
void RecordWriter::say_drop() {
  // Once until the store takes records again: a long outage is one line.
  if (!drop_said_) notices_.notice("the records waiting for the store fill its buffer: the oldest are given up");
  drop_said_ = true;
}

std::optional<store::ConfigurationVersion> RecordWriter::keep_configuration(store::ConfigurationVersion configuration) {
  // Takes only the store's lock: the call may wait for a batch being written, but keep() goes on
  // filling the queues meanwhile.
  std::lock_guard store_lock(store_mutex_);
  try {
    return store_.keep_configuration(std::move(configuration));
  } catch (const std::runtime_error& error) {
    notices_.notice(std::string("a configuration version could not be kept: ") + error.what());
    return std::nullopt;
  }
}

bool RecordWriter::flush(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.notify_all();
  // write_some() signals after each attempt, and the condition is tested again then; false means
  // the wait ran out first.
  return changed_.wait_for(lock, wait, [this] { return nothing_waits(); });
}

void RecordWriter::close(std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(mutex_);
    // The destructor calls close() too; a second pass must not join the thread again.
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    close_deadline_ = Clock::now() + wait;
    changed_.notify_all();
  }
  // Joined without the lock, which run() needs in order to finish. What is still queued afterwards
  // was not written by the deadline.
  thread_.join();
  std::lock_guard lock(mutex_);
  if (!events_.empty() || !samples_.empty())
    notices_.notice(records_words(events_.size(), samples_.size()) + " could not be written to " + store_.where());
}

WriterCounts RecordWriter::counts() const {
  std::lock_guard lock(mutex_);
  WriterCounts counts = counts_;
  // Records write_some() has in hand count neither as waiting nor as written until it returns them
  // or files them.
  counts.events_waiting = events_.size();
  counts.samples_waiting = samples_.size();
  return counts;
}

// Holds the lock except while waiting and inside write_some(). It wakes for an event, a full batch
// of samples, the end of the batch period or a close. The test for leaving comes after the write,
// so even a close with no time to wait gets one attempt.
void RecordWriter::run() {
  std::unique_lock lock(mutex_);
  auto retry = settings_.first_retry;
  auto batch_due = Clock::now() + settings_.batch_period;
  while (true) {
    changed_.wait_until(lock, closing_ ? Clock::now() : batch_due,
                        [this] { return closing_ || !events_.empty() || samples_.size() >= settings_.batch_samples; });
    if (Clock::now() >= batch_due || closing_ || !events_.empty() || samples_.size() >= settings_.batch_samples) {
      batch_due = Clock::now() + settings_.batch_period;
      // Losses not yet reported are a reason to write even with both queues empty.
      if (!events_.empty() || !samples_.empty() || unreported_events_ + unreported_samples_ > 0) {
        if (write_some(lock)) {
          retry = settings_.first_retry;
        } else {
          // The store is away: try again after a growing pause, or as the close's deadline allows.
          const auto until = closing_ ? std::min(Clock::now() + retry, close_deadline_) : Clock::now() + retry;
          // New records do not shorten this pause. With a first pause of 1 s and a longest of 5 s,
          // the pauses run 1, 2, 4, 5, 5.
          changed_.wait_until(lock, until, [this] { return closing_ && Clock::now() >= close_deadline_; });
          retry = std::min(retry * 2, settings_.longest_retry);
          // Makes the next attempt due at once, even for samples short of a batch.
          batch_due = Clock::now();
        }
      }
    }
    if (closing_ && ((events_.empty() && samples_.empty()) || Clock::now() >= close_deadline_)) break;
  }
}

// Takes both queues whole, writes them without `mutex_`, then settles the counts under it. The
// lock must be held on entry and is held again on return.
bool RecordWriter::write_some(std::unique_lock<std::mutex>& lock) {
  std::deque<plant::Event> events;
  std::deque<FiledSample> samples;
  events.swap(events_);
  samples.swap(samples_);
  in_hand_ = events.size() + samples.size();
  const std::size_t event_count = events.size();
  const std::size_t sample_count = samples.size();
  // Only losses known now go into the event. With 5 before the write and 2 during it, the event
  // says 5, and the subtraction below leaves 2 for the next one.
  const std::uint64_t dropped_events = unreported_events_;
  const std::uint64_t dropped_samples = unreported_samples_;
  lock.unlock();

  std::optional<plant::Event> dropped;
  bool written = false;
  {
    std::lock_guard store_lock(store_mutex_);
    // Samples are not tried once an event has failed; they stay whole and go back.
    written = write_events(events) && write_samples(samples);
    if (written && dropped_events + dropped_samples > 0) {
      // Said once the store takes records again, so that the record itself tells of its gap.
      plant::Event event;
      event.kind = plant::EventKind::kDropped;
      event.host = settings_.host;
      event.message = records_words(dropped_events, dropped_samples) + " could not be kept while the store was away";
      event.details = {{"events", dropped_events}, {"samples", dropped_samples}};
      try {
        event.id = store_.append(event);
        dropped = event;
      } catch (const std::runtime_error& error) {
        failed(error.what());
        written = false;
      }
    }
  }

  lock.lock();
  // The writers remove what was stored: 10 events taken and 3 left over means 7 written.
  counts_.events_written += event_count - events.size();
  counts_.samples_written += sample_count - samples.size();
  // What could not be written goes back before what came meanwhile, as far as the bound allows.
  const std::uint64_t events_lost = put_back(events, events_, settings_.event_limit);
  const std::uint64_t samples_lost = put_back(samples, samples_, settings_.sample_limit);
  counts_.events_dropped += events_lost;
  unreported_events_ += events_lost;
  counts_.samples_dropped += samples_lost;
  unreported_samples_ += samples_lost;
  in_hand_ = 0;
  if (dropped) {
    unreported_events_ -= dropped_events;
    unreported_samples_ -= dropped_samples;
    drop_said_ = false;
  }
  if (written) reached();
  counts_.store_reachable = written;
  changed_.notify_all();
  if (dropped && settings_.dropped) {
    // Released for the callback, which could not call keep() or counts() with the mutex held.
    lock.unlock();
    notices_.notice(dropped->message);
    settings_.dropped(*dropped);
    lock.lock();
  }
  return written;
}

bool RecordWriter::write_events(std::deque<plant::Event>& events) {
  while (!events.empty()) {
    try {
      store_.append(events.front());
    } catch (const std::runtime_error& error) {
      failed(error.what());
      return false;
    }
    // Removed only after the store took it, so a failed event stays first and the order holds.
    events.pop_front();
  }
  return true;
}

bool RecordWriter::write_samples(std::deque<FiledSample>& samples) {
  // One batch per device, all or none, in the order the devices' first samples came.
  std::vector<std::int64_t> order;
  std::map<std::int64_t, std::vector<history::Sample>> by_device;
  // Copied, not moved: `samples` stays whole until the outcome is known.
  for (auto& [device, sample] : samples) {
    auto& list = by_device[device];
    if (list.empty()) order.push_back(device);
    list.push_back(sample);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    try {
      store_.add_samples(order[i], by_device[order[i]]);
    } catch (const std::runtime_error& error) {
      failed(error.what());
      // The devices not written yet wait, each in its order.
      std::deque<FiledSample> left;
      // Starts at the device that failed. For samples of devices 7, 9, 7, when the batch for 7 is
      // stored and the one for 9 fails, only the sample of 9 goes back.
      for (std::size_t j = i; j < order.size(); ++j) {
        for (auto& sample : by_device[order[j]]) left.emplace_back(order[j], std::move(sample));
      }
      samples.swap(left);
      return false;
    }
  }
  samples.clear();
  return true;
}

void RecordWriter::failed(const std::string& why) {
  // Each new reason once: a store away for an hour is one line, not one a second.
  if (why == failure_said_) return;
  // Kept until reached() clears it, so the same reason is said again after a recovery.
  failure_said_ = why;
  notices_.notice("the store " + store_.where() + " takes no records now (" + why +
                  "): they wait, and are written when it is back");
}

void RecordWriter::reached() {
  if (failure_said_.empty()) return;
  failure_said_.clear();
  notices_.notice("the store " + store_.where() + " takes records again");
}

}  // namespace qirhost::monitor
