// The record of a method run as the user lived it: one JSON object per event, in order.
//
// Events and their fields: method {name, in_abort}, end {name}, acknowledge {text}, delay {seconds, text},
// select {text, options, choice}, input {text, variable, value}, assign {variable, value},
// send {command, response_code, device_status}, response_status {command, code, text},
// xmtr_status {variable, bit, text}, abort {by}, log {text}. Each object starts with "event".
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/values.h"

namespace qirhart::runtime {

using Event = nlohmann::ordered_json;

class TranscriptSink {
 public:
  virtual ~TranscriptSink() = default;
  virtual void event(const Event& event) = 0;
};

// One line of compact JSON per event.
class JsonLinesTranscript final : public TranscriptSink {
 public:
  explicit JsonLinesTranscript(std::ostream& out) : out_(out) {}
  void event(const Event& event) override;

 private:
  std::ostream& out_;
};

// Keeps the events.
class TranscriptLog final : public TranscriptSink {
 public:
  void event(const Event& event) override { events_.push_back(event); }
  const std::vector<Event>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

}  // namespace qirhart::runtime
