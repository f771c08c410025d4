// What the publisher owes the broker: every message from the moment it is published until the broker
// acknowledges it (PUBACK), in the order it was published. It is bounded by a count: when it is full the
// oldest message not yet handed to the connection gives way, and what was given up is counted until a
// "dropped" event has told of it. A
// device's status that has not yet gone out gives way to a newer one of the same device, which says more.
// Not thread-safe: the publisher keeps it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qirhost::mqtt {

struct Message {
  std::string topic;
  std::string payload;
  bool retain = false;
  std::optional<std::string> status_of;  // the device's tag, for a device's status
};

// Messages given up, by what they were.
struct DropCounts {
  std::uint64_t events = 0;
  std::uint64_t statuses = 0;
  bool any() const { return events > 0 || statuses > 0; }
};

// A message to hand to the broker's connection now, and the number that names it in the outbox.
struct Outgoing {
  std::uint64_t number = 0;
  Message message;
};

class Outbox {
 public:
  explicit Outbox(std::size_t limit) : limit_(limit < 1 ? 1 : limit) {}

  // At the end, after making room. True when the oldest message was given up for it.
  bool add(Message message);

  // The messages not yet handed to the connection, oldest first, as many as keep `window` in flight;
  // each is marked handed out, so that a newer status does not replace it any more.
  std::vector<Outgoing> take_to_send(std::size_t window);
  // The connection gave a handed-out message its packet id: its PUBACK will carry it.
  void sent(std::uint64_t number, int packet_id);
  // A PUBACK: the message it acknowledges is done. False for one the outbox no longer holds (given up
  // while it was on its way, or the dropped event's).
  bool acknowledged(int packet_id);
  // The connection is gone, and what it had not acknowledged with it: everything goes out again.
  void connection_lost();

  // The drop report: counts not yet told, unless a report of them is on its way.
  std::optional<DropCounts> report_to_send() const;
  void report_sent(const DropCounts& counts, int packet_id);
  // True when the PUBACK was the report's: what it told is told.
  bool report_acknowledged(int packet_id);

  std::size_t size() const { return messages_.size(); }
  // Nothing waits, nothing untold.
  bool done() const { return messages_.empty() && !untold_.any(); }
  DropCounts dropped() const { return dropped_; }
  std::uint64_t superseded() const { return superseded_; }

 private:
  struct Entry {
    std::uint64_t number;
    Message message;
    bool handed_out = false;
    int packet_id = 0;  // 0 until the connection gave one
  };

  std::size_t limit_;
  std::deque<Entry> messages_;
  std::uint64_t next_number_ = 1;
  DropCounts dropped_;  // since the start
  DropCounts untold_;   // not yet acknowledged in a report
  std::uint64_t superseded_ = 0;
  struct Report {
    DropCounts counts;
    int packet_id = 0;
  };
  std::optional<Report> report_on_its_way_;
};

}  // namespace qirhost::mqtt
