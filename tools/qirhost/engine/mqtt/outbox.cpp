#include "tools/qirhost/engine/mqtt/outbox.h"

#include <algorithm>

namespace qirhost::mqtt {

bool Outbox::add(Message message) {
  if (message.status_of) {
    const auto older = std::find_if(messages_.begin(), messages_.end(), [&](const Entry& entry) {
      return !entry.handed_out && entry.message.status_of == message.status_of;
    });
    if (older != messages_.end()) {
      messages_.erase(older);
      ++superseded_;
    }
  }
  bool gave_up = false;
  if (messages_.size() >= limit_) {
    // One on its way cannot be called back (it may well arrive): the oldest that has not left gives way,
    // unless all have.
    auto oldest =
        std::find_if(messages_.begin(), messages_.end(), [](const Entry& entry) { return !entry.handed_out; });
    if (oldest == messages_.end()) oldest = messages_.begin();
    ++(oldest->message.status_of ? dropped_.statuses : dropped_.events);
    ++(oldest->message.status_of ? untold_.statuses : untold_.events);
    messages_.erase(oldest);
    gave_up = true;
  }
  messages_.push_back(Entry{next_number_++, std::move(message)});
  return gave_up;
}

std::vector<Outgoing> Outbox::take_to_send(std::size_t window) {
  std::size_t in_flight = 0;
  for (const Entry& entry : messages_) in_flight += entry.handed_out ? 1 : 0;
  std::vector<Outgoing> batch;
  for (Entry& entry : messages_) {
    if (in_flight >= window) break;
    if (entry.handed_out) continue;
    entry.handed_out = true;
    ++in_flight;
    batch.push_back(Outgoing{entry.number, entry.message});
  }
  return batch;
}

void Outbox::sent(std::uint64_t number, int packet_id) {
  for (Entry& entry : messages_) {
    if (entry.number == number) {
      entry.packet_id = packet_id;
      return;
    }
  }
}

bool Outbox::acknowledged(int packet_id) {
  const auto acked = std::find_if(messages_.begin(), messages_.end(),
                                  [&](const Entry& entry) { return entry.handed_out && entry.packet_id == packet_id; });
  if (acked == messages_.end()) return false;
  messages_.erase(acked);
  return true;
}

void Outbox::connection_lost() {
  for (Entry& entry : messages_) {
    entry.handed_out = false;
    entry.packet_id = 0;
  }
  report_on_its_way_.reset();
}

std::optional<DropCounts> Outbox::report_to_send() const {
  if (report_on_its_way_ || !untold_.any()) return std::nullopt;
  return untold_;
}

void Outbox::report_sent(const DropCounts& counts, int packet_id) { report_on_its_way_ = Report{counts, packet_id}; }

bool Outbox::report_acknowledged(int packet_id) {
  if (!report_on_its_way_ || report_on_its_way_->packet_id != packet_id) return false;
  untold_.events -= report_on_its_way_->counts.events;
  untold_.statuses -= report_on_its_way_->counts.statuses;
  report_on_its_way_.reset();
  return true;
}

}  // namespace qirhost::mqtt
