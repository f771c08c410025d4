/*
 * Turns a sequence of poll outcomes for one device into events, a status and a sign that an upload
 * is due. An answered poll first ends a lost state, then settles who is answering, and only then
 * judges the status bytes, because a change of identity discards what was remembered. A silent
 * poll only counts towards lost. The state lives between polls, so outcomes must come in time
 * order.
 */
#include "tools/qirhost/engine/plant/device_watch.h"

#include <tuple>
#include <utility>

#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/plant/plant_file.h"

namespace qirhost::plant {
namespace {

// What the retained status says, without its times.
auto said(const DeviceStatus& status) {
  // make_tuple copies the fields, so a tuple taken before a poll still holds the old state once
  // status_ has changed.
  return std::make_tuple(status.verdict, status.online, status.configuration_changed, status.drift,
                         status.device.manufacturer_id, status.device.device_type, status.device.device_id);
}

std::string address_words(const DeviceRef& device) {
  return device.link + " polling address " + std::to_string(device.polling_address);
}

}  // namespace

std::string identity_words(const DeviceRef& device) {
  auto number = [](const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : std::string("?"); };
  return "manufacturer " + number(device.manufacturer_id) + ", device type " + number(device.device_type) +
         ", device id " + number(device.device_id);
}

DeviceWatch::DeviceWatch(DeviceRef device, const StatusJudge& judge, WatchSettings settings)
    : judge_(&judge), settings_(settings) {
  status_.device = std::move(device);
}

std::optional<Verdict> DeviceWatch::verdict() const { return verdict_; }

Event DeviceWatch::event(EventKind kind, std::string message) const {
  Event event;
  event.time = audit::utc_text(now_);
  event.kind = kind;
  event.device = status_.device;
  event.verdict = status_.verdict;
  event.message = std::move(message);
  return event;
}

void DeviceWatch::identify(const hart::DeviceIdentity& identity, WatchStep& step) {
  const ScannedIdentity now = scanned_identity(identity);
  DeviceRef& device = status_.device;
  // A device listed without an id takes on the first identity it answers with, and no replaced
  // event is raised.
  const bool known = device.device_id.has_value();
  const bool same = known && device.manufacturer_id == now.manufacturer_id && device.device_type == now.device_type &&
                    device.device_id == now.device_id;
  // Put into words now, because `device` refers into status_ and is overwritten next.
  const std::string before = known ? identity_words(device) : "";
  device.manufacturer_id = now.manufacturer_id;
  device.device_type = now.device_type;
  device.device_id = now.device_id;
  // Stays as it is until a later poll brings an identity again, so polls without one are treated
  // by the last answer to this question.
  foreign_ = !judge_->describes(identity);
  if (foreign_) {
    verdict_.reset();
    status_.verdict.clear();
  }
  if (known && !same) {
    // Another device: what the one before said of its configuration is none of this one's.
    flag_seen_ = false;
    upload_due_since_.reset();
    bytes_ = {};
    values_.reset();
    Event replaced = event(EventKind::kReplaced, device.tag + ": another device answers at " + address_words(device) +
                                                     ": " + identity_words(device) + " (was " + before + ")");
    replaced.previous = before;
    step.events.push_back(std::move(replaced));
  }
}

WatchStep DeviceWatch::poll(const PollOutcome& outcome) {
  WatchStep step;
  const auto before = said(status_);
  // Set before any event is made: event() stamps its time from now_.
  now_ = outcome.time;
  status_.time = audit::utc_text(now_);
  const std::string& tag = status_.device.tag;

  if (!outcome.answered) {
    status_.online = false;
    ++misses_;
    // With three misses allowed, the third raises the event; the fourth does not, as lost_ stays
    // set until the device answers.
    if (!lost_ && misses_ >= settings_.misses_until_lost) {
      lost_ = true;
      std::string message = tag + ": lost, " + std::to_string(misses_) + " polls in a row without an answer";
      if (!answered_once_) message += ", never seen";
      if (!outcome.failure.empty()) message += " (" + outcome.failure + ")";
      step.events.push_back(event(EventKind::kLost, std::move(message)));
    }
  } else {
    misses_ = 0;
    answered_once_ = true;
    status_.online = true;
    status_.last_seen = status_.time;
    // Remembered because lost_ is cleared here, while the upload decision below still needs to
    // know.
    const bool back = lost_;
    if (lost_) {
      lost_ = false;
      step.events.push_back(event(EventKind::kBack, tag + ": answers again at " + address_words(status_.device)));
    }
    // Must come before the status bytes are stored: it clears those of a replaced device and
    // decides whether this poll's are judged at all.
    if (outcome.identity) identify(*outcome.identity, step);
    if (outcome.values) values_ = outcome.values;
    if (!foreign_ && (outcome.device_status || outcome.specific_status)) {
      // Each part is replaced only when polled, so the verdict may combine a new device status
      // with the specific bytes of an earlier poll.
      if (outcome.device_status) bytes_.device_status = *outcome.device_status;
      if (outcome.specific_status) bytes_.specific = *outcome.specific_status;
      const bool flagged = (bytes_.device_status & kConfigurationChangedBit) != 0;
      if (flagged) {
        // Counted from the last upload due, not from the rise of the bit: with 300 s and a poll
        // each minute, a bit rising at 0 makes uploads due at 0, 300 and 600 s.
        const bool period_over = settings_.static_period.count() > 0 && upload_due_since_ &&
                                 now_ - *upload_due_since_ >= settings_.static_period;
        if (!flag_seen_) {
          step.events.push_back(event(EventKind::kConfigurationChanged, tag + ": the configuration changed"));
          step.upload_due = true;
        } else if (back || period_over) {
          step.upload_due = true;
        }
        if (step.upload_due) upload_due_since_ = now_;
      } else {
        // The bit has gone, so its next rise starts a new period.
        upload_due_since_.reset();
      }
      flag_seen_ = flagged;
      status_.configuration_changed = flagged;

      const Verdict verdict = judge_->verdict(bytes_);
      const bool first = !verdict_.has_value();
      status_.verdict = verdict_text(verdict);
      // With no earlier verdict, the first is compared with OK; later ones are compared with the
      // one before, so a return to OK is an event too.
      if ((first && verdict != Verdict::kOk) || (!first && verdict != *verdict_)) {
        Event changed = event(EventKind::kVerdict,
                              tag + ": " + status_.verdict + (first ? "" : " (was " + verdict_text(*verdict_) + ")"));
        changed.previous = first ? "" : verdict_text(*verdict_);
        step.events.push_back(std::move(changed));
      }
      verdict_ = verdict;
    }
  }
  // Every event of the poll carries the verdict the poll ends with.
  for (auto& e : step.events) e.verdict = status_.verdict;
  // Compared last, after the verdict and identity are settled; a poll that moved only the times
  // leaves it false.
  step.status_changed = said(status_) != before;
  return step;
}

}  // namespace qirhost::plant
