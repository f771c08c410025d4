// A method run's events in JSON, as `qirhost run --transcript` prints them: one object per event, its key
// "event" naming the kind (method, end, acknowledge, delay, select, input, assign, send, response_status,
// xmtr_status, abort, log), then the event's fields in a fixed order.
#pragma once

#include <ostream>

#include "qirhart/runtime/events.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

Json event_json(const qirhart::runtime::Event& event);

// One line of compact JSON per event, flushed at once, so that a reader sees the run as it goes.
class JsonLinesTranscript final : public qirhart::runtime::EventSink {
 public:
  explicit JsonLinesTranscript(std::ostream& out) : out_(out) {}
  void event(const qirhart::runtime::Event& event) override;

 private:
  std::ostream& out_;
};

}  // namespace qirhost
