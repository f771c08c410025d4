/*
 * Polls devices on one event loop, with a chain of handlers for each link: the next due device is
 * asked, its outcome goes to its watch, the resulting events and statuses are sent on, and the
 * next poll is started or timed. Configuration checks leave this chain for worker threads and come
 * back as a handler posted to the loop. Watches, schedules and the count of checks are therefore
 * touched on the loop's thread without a lock. A stop ends the polls first and closes the links
 * only when no check is left.
 */
#include "tools/qirhost/monitor/monitor.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>

#include "hart/async_link.h"
#include "hart/device_identity.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/mqtt/publisher.h"
#include "tools/qirhost/engine/plant/device_watch.h"
#include "tools/qirhost/engine/plant/plant_links.h"
#include "tools/qirhost/engine/plant/poll_schedule.h"
#include "tools/qirhost/engine/plant/status_judge.h"
#include "tools/qirhost/engine/stop_signal.h"
#include "tools/qirhost/monitor/configuration_check.h"
#include "tools/qirhost/monitor/poll_frames.h"
#include "tools/qirhost/monitor/record_writer.h"
#include "tools/qirhost/monitor/sample_of.h"
#include "tools/qirhost/monitor/submitting_link.h"
#include "tools/qirhost/monitor/upload_workers.h"

namespace qirhost::monitor {

namespace {

using Clock = plant::LinkSchedule::Clock;

// Why a request got no reply, as a lost event's message ends.
std::string failure_words(const hart::LinkResult& result) {
  // kSilent with the error "x" reads "no answer (x)"; kNone falls through to the plain words
  // below.
  switch (result.failure) {
    case hart::LinkFailure::kSilent: return result.error.empty() ? "no answer" : "no answer (" + result.error + ")";
    case hart::LinkFailure::kDamaged: return "a damaged reply (" + result.error + ")";
    case hart::LinkFailure::kLink: return result.error;
    case hart::LinkFailure::kNone: break;
  }
  return "no answer";
}

}  // namespace

// `link` is an index into the monitor's links, through which a check finds the blocking link for
// its upload. `checking` keeps a device to one check at a time.
struct WatchedDevice {
  WatchedDevice(plant::DeviceRef ref, const plant::StatusJudge& judge, plant::WatchSettings settings,
                std::filesystem::path approved, std::size_t link)
      : watch(std::move(ref), judge, settings), approved(std::move(approved)), link(link) {}
  plant::DeviceWatch watch;
  std::filesystem::path approved;  // empty: none named
  std::size_t link;
  bool checking = false;  // an upload queued or under way
};

// Handlers hold a reference to this object across asynchronous waits, so it is kept behind a
// unique_ptr and its address stays put while the vector of links grows. `blocking` is built on
// `*async` and must stay declared after it.
struct WatchedLink {
  WatchedLink(asio::io_context& io, std::unique_ptr<hart::AsyncLink> link, plant::LinkSchedule schedule)
      : async(std::move(link)), blocking(*async), schedule(std::move(schedule)), timer(io) {}
  std::unique_ptr<hart::AsyncLink> async;
  SubmittingLink blocking;
  plant::LinkSchedule schedule;
  std::vector<std::size_t> devices;  // the schedule's numbers to the monitor's
  asio::steady_timer timer;
};

// What one poll gathered so far.
struct Poll {
  std::size_t device = 0;
  plant::PollOutcome outcome;
  hart::Address address;
};

// `io` stands before `links` because members are destroyed in reverse order: the links and their
// timers must go before the loop they were built on. For the same reason `session_` precedes
// `judge_`, which is built on it.
class Monitor::Impl {
 public:
  Impl(const HostOptions& globals, const plant::Plant& plant, const std::filesystem::path& plant_file,
       MonitorSettings settings, MonitorOutputs outputs);

  void run();
  void stop();
  std::vector<plant::DeviceStatus> statuses() const;

  asio::io_context io;
  std::vector<WatchedDevice> devices;
  std::vector<std::unique_ptr<WatchedLink>> links;

 private:
  void poll_next(WatchedLink& link);
  void ask(WatchedLink& link, std::shared_ptr<Poll> poll, std::uint8_t command);
  void finish(WatchedLink& link, const std::shared_ptr<Poll>& poll);
  void taken(WatchedDevice& device, const plant::WatchStep& step);
  void emit(const plant::Event& event);
  void publish(const plant::DeviceStatus& status);
  void check(std::size_t device, std::optional<plant::Event> change);
  void checked(std::size_t device, std::optional<plant::Event> change, const ConfigurationCheck& check);
  void end_when_idle();

  HostOptions globals_;
  MonitorSettings settings_;
  MonitorOutputs outputs_;
  std::unique_ptr<qirhart::Session> session_;  // the verdicts', one for the whole plant
  std::unique_ptr<plant::StatusJudge> judge_;
  // Read by the worker threads, while `stopped_` below is read and written only by handlers on the
  // loop.
  StopFlag stopping_;
  bool stopped_ = false;    // the loop's own view of the stop
  std::size_t checks_ = 0;  // uploads queued or under way
  std::unique_ptr<UploadWorkers> workers_;
};

Monitor::Impl::Impl(const HostOptions& globals, const plant::Plant& plant, const std::filesystem::path& plant_file,
                    MonitorSettings settings, MonitorOutputs outputs)
    : globals_(globals), settings_(std::move(settings)), outputs_(std::move(outputs)) {
  Notices& notices = globals_.told();
  session_ = open_session(globals_);
  judge_ = std::make_unique<plant::StatusJudge>(*session_);
  plant::WatchSettings watch_settings;
  watch_settings.misses_until_lost = settings_.misses_until_lost;
  watch_settings.static_period = judge_->static_period();

  // A copy, so that an interval given in the settings can win: each device's own interval is
  // cleared, or it would still override the plant-wide one.
  plant::Plant polled = plant;
  if (settings_.interval) {
    polled.poll_interval = *settings_.interval;
    for (auto& entry : polled.devices) entry.poll_interval.reset();
  }
  for (const auto& entry : plant.devices) {
    if (!entry.monitor) notices.notice(entry.tag + ": not this device type, only listed");
  }
  // Every device's first poll is due at once: the schedule spreads them from then on.
  for (auto& plant_link : plant::plant_links(polled, Clock::now())) {
    auto async = hart::make_async_link(io, plant_link.link, settings_.link_timeout);
    if (!async) {
      for (std::size_t index : plant_link.devices)
        notices.notice(polled.devices[index].tag + ": " + plant_link.link +
                       " is no link the monitor polls (HART-IP or serial)");
      continue;
    }
    if (settings_.link_gap.count() > 0) async->set_min_gap(settings_.link_gap);
    async->set_notice([&notices](const std::string& text) { notices.notice(text); });
    links.push_back(std::make_unique<WatchedLink>(io, std::move(async), std::move(plant_link.schedule)));
    for (std::size_t index : plant_link.devices) {
      const plant::PlantDevice& entry = polled.devices[index];
      // The size before the device is added is the index it gets. The third device overall, if it
      // is the first behind the second link, gives links[1]->devices[0] == 2. Both lists must grow
      // in the order of plant_link.devices, since the schedule answers with positions in that
      // order.
      links.back()->devices.push_back(devices.size());
      devices.emplace_back(plant::device_ref(entry), *judge_, watch_settings,
                           plant::approved_data_set(plant_file, entry), links.size() - 1);
    }
  }
  // Tested after the loop, so a plant whose links were all passed over is refused as well.
  if (devices.empty()) throw BadInput(plant_file.string() + ": no device to monitor");
  workers_ = std::make_unique<UploadWorkers>(std::max<std::size_t>(1, settings_.uploads_at_once));
}

// Starts one chain per link and runs until the loop has no work left, which comes after stop() has
// cancelled the timers and the links were closed.
void Monitor::Impl::run() {
  for (auto& link : links) asio::post(io, [this, l = link.get()] { poll_next(*l); });
  io.run();
  workers_.reset();  // every check ended before the loop ran out
}

void Monitor::Impl::stop() {
  // The flag is raised at once on the calling thread, to reach uploads under way. The rest is
  // posted, because `stopped_`, the timers and the links belong to the loop's thread. A second
  // call finds `stopped_` set and does nothing.
  stopping_.request(143);
  asio::post(io, [this] {
    if (stopped_) return;
    stopped_ = true;
    for (auto& link : links) link->timer.cancel();
    end_when_idle();
  });
}

// Called by the stop and at the end of each check; whichever comes last closes the links.
void Monitor::Impl::end_when_idle() {
  // The uploads under way still need their links: the links close once the last one ended.
  if (!stopped_ || checks_ > 0) return;
  for (auto& link : links) link->async->close();
}

std::vector<plant::DeviceStatus> Monitor::Impl::statuses() const {
  std::vector<plant::DeviceStatus> all;
  for (const auto& device : devices) all.push_back(device.watch.status());
  return all;
}

// Starts the link's next due poll or, when none is due, sets the timer for the next one. A busy
// link returns at once: finish() calls here again when its poll ends, which keeps a link to one
// poll at a time.
void Monitor::Impl::poll_next(WatchedLink& link) {
  if (stopped_ || link.schedule.busy()) return;
  const auto now = Clock::now();
  if (auto index = link.schedule.start(now)) {
    auto poll = std::make_shared<Poll>();
    poll->device = link.devices[*index];
    // Wall clock time for the records; the schedule is driven by its own clock.
    poll->outcome.time = std::chrono::system_clock::now();
    const auto& ref = devices[poll->device].watch.status().device;
    link.async->submit(identity_request(ref.polling_address), [this, &link, poll](hart::LinkResult result) {
      if (!result.reply) {
        // The silent outcome replaces the whole one, so the time the poll began is read out of the
        // old outcome first.
        poll->outcome = plant::PollOutcome::silent(poll->outcome.time, failure_words(result));
        finish(link, poll);
        return;
      }
      poll->outcome.answered = true;
      poll->outcome.device_status = result.reply->device_status();
      poll->outcome.identity = hart::read_identity(result.reply->data());
      auto address = unique_address(*result.reply);
      // Without a unique address the other commands cannot be sent. The poll then ends as
      // answered, with the device status and whatever identity was read.
      if (!address || !poll->outcome.identity || stopped_) {
        finish(link, poll);
        return;
      }
      poll->address = *address;
      ask(link, poll, 48);
    });
    return;
  }
  if (auto due = link.schedule.next_due()) {
    link.timer.expires_at(*due);
    link.timer.async_wait([this, &link](const asio::error_code& error) {
      // Cancelling the timer calls this handler with an error, and a stop must not start another
      // poll.
      if (!error) poll_next(link);
    });
  }
}

// Sends one command and, after a reply to command 48, calls itself for command 3. No reply to 48
// ends the poll without trying 3, so the values stay empty. The handler's shared pointer keeps the
// poll alive between the two.
void Monitor::Impl::ask(WatchedLink& link, std::shared_ptr<Poll> poll, std::uint8_t command) {
  link.async->submit(request(poll->address, command), [this, &link, poll, command](hart::LinkResult result) {
    // A device that answered command 0 and then not: answered all the same, with what it gave.
    if (result.reply) {
      poll->outcome.device_status = result.reply->device_status();
      if (command == 48) poll->outcome.specific_status = specific_status(*result.reply);
      if (command == 3) poll->outcome.values = dynamic_values(*result.reply);
    }
    if (command == 48 && result.reply && !stopped_) {
      ask(link, poll, 3);
      return;
    }
    finish(link, poll);
  });
}

void Monitor::Impl::finish(WatchedLink& link, const std::shared_ptr<Poll>& poll) {
  // Comes before the poll_next() at the end, which would otherwise find the schedule still busy
  // and return, leaving the link without a next poll.
  link.schedule.finished(Clock::now(), poll->outcome.answered);
  WatchedDevice& device = devices[poll->device];
  const plant::WatchStep step = device.watch.poll(poll->outcome);
  const auto& ref = device.watch.status().device;
  // Tested after the watch took the outcome, so that the device id and the verdict already reflect
  // this poll. Values without a known device id or a verdict are not recorded.
  if (outputs_.writer && poll->outcome.values && ref.device_id && device.watch.verdict())
    outputs_.writer->keep(*ref.device_id, sample_of(*poll->outcome.values, poll->outcome.time));
  // Must come before check(), which sets `checking`: with that set, taken() would emit the
  // configuration change now, and checked() would emit it a second time.
  taken(device, step);
  if (step.upload_due && !device.checking && !stopped_) {
    std::optional<plant::Event> change;
    for (const auto& event : step.events)
      if (event.kind == plant::EventKind::kConfigurationChanged) change = event;
    check(poll->device, change);
  }
  poll_next(link);
}

// Sends on a step's events, except a configuration change that finish() is about to hand to a
// check. With a check already under way or the monitor stopped, no new check will carry the
// change, so it goes out here without a version.
void Monitor::Impl::taken(WatchedDevice& device, const plant::WatchStep& step) {
  for (const auto& event : step.events) {
    // The configuration change waits for its upload, whose version it names.
    if (event.kind == plant::EventKind::kConfigurationChanged && step.upload_due && !device.checking && !stopped_)
      continue;
    emit(event);
  }
  if (step.status_changed) publish(device.watch.status());
}

void Monitor::Impl::emit(const plant::Event& event) {
  if (outputs_.writer) outputs_.writer->keep(event);
  if (outputs_.publisher) outputs_.publisher->publish(event);
  if (outputs_.event) outputs_.event(event);
}

void Monitor::Impl::publish(const plant::DeviceStatus& status) {
  if (outputs_.publisher) outputs_.publisher->publish(status);
  if (outputs_.status) outputs_.status(status);
}

void Monitor::Impl::check(std::size_t index, std::optional<plant::Event> change) {
  WatchedDevice& device = devices[index];
  device.checking = true;
  ++checks_;
  WatchedLink& link = *links[device.link];
  // The device reference and the approved path are copied into the job, because the loop goes on
  // changing the watch while the worker runs.
  workers_->queue([this, index, change, &link, ref = device.watch.status().device, approved = device.approved] {
    ConfigurationCheck result;
    // A job reached after the stop skips the upload but still posts its result: checked() must
    // count it off, or the links would never be closed.
    if (stopping_.requested()) {
      result.failure = "the monitor is stopping";
    } else {
      result =
          check_configuration(globals_, link.blocking, ref, approved, outputs_.writer, settings_.language, stopping_);
    }
    asio::post(io, [this, index, change, result] { checked(index, change, result); });
  });
}

// Back on the loop's thread, ends a check: says what failed, emits the change that was held back,
// and updates the drift state. The change goes out even when the upload failed, only without a
// version; with version 7 its message ends in " (version 7 kept)".
void Monitor::Impl::checked(std::size_t index, std::optional<plant::Event> change, const ConfigurationCheck& check) {
  WatchedDevice& device = devices[index];
  device.checking = false;
  --checks_;
  Notices& notices = globals_.told();
  const std::string& tag = device.watch.status().device.tag;
  if (!check.failure.empty()) notices.notice(tag + ": the configuration could not be uploaded: " + check.failure);
  if (!check.compare_failure.empty())
    notices.notice(tag + ": not compared with the approved data set: " + check.compare_failure);
  if (change) {
    if (check.version) {
      change->details["version"] = *check.version;
      change->message += " (version " + std::to_string(*check.version) + " kept)";
    }
    emit(*change);
  }
  // Without a comparison the earlier drift state stands, since nothing is known against it.
  if (check.compared) {
    const bool drift = !check.differences.empty();
    // Read before set_drift() overwrites it. The status is published only when the state flips,
    // while a drift event goes out after every comparison that finds differences.
    const bool was = device.watch.status().drift;
    device.watch.set_drift(drift);
    if (drift) {
      // A check with no change event starts from an empty one and takes its time from the device's
      // last status.
      plant::Event like = change.value_or(plant::Event{});
      like.time = change ? change->time : device.watch.status().time;
      like.device = device.watch.status().device;
      like.verdict = device.watch.status().verdict;
      emit(drift_event(like, check));
    }
    if (drift != was) publish(device.watch.status());
  }
  // Last, so that the events above are out before the links may close.
  end_when_idle();
}

Monitor::Monitor(const HostOptions& globals, const plant::Plant& plant, const std::filesystem::path& plant_file,
                 MonitorSettings settings, MonitorOutputs outputs)
    : impl_(std::make_unique<Impl>(globals, plant, plant_file, std::move(settings), std::move(outputs))) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Monitor::~Monitor() = default;

asio::io_context& Monitor::loop() { return impl_->io; }
void Monitor::run() { impl_->run(); }
void Monitor::stop() { impl_->stop(); }
std::size_t Monitor::devices() const { return impl_->devices.size(); }
std::size_t Monitor::links() const { return impl_->links.size(); }
std::vector<plant::DeviceStatus> Monitor::statuses() const { return impl_->statuses(); }

}  // namespace qirhost::monitor
