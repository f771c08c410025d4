// The engineer's record of a method run (a calibration, a reset), appended to a file: one JSON object per
// line, first a heading naming the date, the method, the device's identity and tag, then the run's
// transcript events.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "hart/value_store.h"
#include "qirhart/runtime/events.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

class RunRecord final : public qirhart::runtime::EventSink {
 public:
  // Opens the file for appending; throws BadInput when it cannot be written.
  explicit RunRecord(const std::filesystem::path& file);

  // {"event": "record", "date", "method", "link", "manufacturer_id", "device_type", "device_id", "tag"},
  // taken from the host's values as the upload left them; the date is UTC, ISO 8601.
  void heading(const std::string& method, const std::string& link, const hart::ValueStore& values);
  void event(const qirhart::runtime::Event& event) override;

 private:
  void write(const Json& line);

  std::filesystem::path path_;
  std::ofstream out_;
};

// Sends every event to two sinks (either may be null).
class TranscriptTee final : public qirhart::runtime::EventSink {
 public:
  TranscriptTee(EventSink* first, EventSink* second) : first_(first), second_(second) {}
  void event(const qirhart::runtime::Event& event) override {
    if (first_) first_->event(event);
    if (second_) second_->event(event);
  }

 private:
  EventSink* first_;
  EventSink* second_;
};

}  // namespace qirhost
