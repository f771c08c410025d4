// What happened in a method run as the user lived it, event by event, in order: the bodies starting and
// ending, the prompts with what the user answered, the assignments, the exchanges with the device, the
// messages shown, the aborts and the host's log lines.
//
// Texts are UTF-8, in the run's language, one segment, with "%0", "%1"... already replaced by the values. A sink
// decides what to make of the events (a JSON-lines transcript, a record file, a list kept for a test).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/values.h"

namespace qirhart::runtime {

// A body starts; `in_abort` when it runs as an abort method of a body already running.
struct MethodEvent {
  std::string name;
  bool in_abort = false;
  bool operator==(const MethodEvent&) const = default;
};

// A body returns (after an abort too, once its abort methods have run).
struct EndEvent {
  std::string name;
  bool operator==(const EndEvent&) const = default;
};

struct AcknowledgeEvent {
  std::string text;
  bool operator==(const AcknowledgeEvent&) const = default;
};

struct DelayEvent {
  std::int32_t seconds = 0;
  std::string text;
  bool operator==(const DelayEvent&) const = default;
};

// `choice` is the 0-based index of the chosen option, -1 when the user cancelled.
struct SelectEvent {
  std::string text;
  std::vector<std::string> options;
  std::int32_t choice = -1;
  bool operator==(const SelectEvent&) const = default;
};

// `value` is what the user entered, in the form the variable holds; nothing when the user cancelled.
struct InputEvent {
  std::string text;
  std::string variable;
  std::optional<host::Variant> value;
  bool operator==(const InputEvent&) const = default;
};

// A value assigned in the run (an assignment of another variable carries the value copied).
struct AssignEvent {
  std::string variable;
  host::Variant value;
  bool operator==(const AssignEvent&) const = default;
};

// The two status bytes of a device's answer.
struct ReplyStatus {
  std::uint8_t response_code = 0;
  std::uint8_t device_status = 0;
  bool operator==(const ReplyStatus&) const = default;
};

// One exchange as the body asked for it, whatever the host retried inside it; no answer when the device
// did not answer.
struct SendEvent {
  std::int32_t command = 0;
  std::optional<ReplyStatus> answer;
  bool operator==(const SendEvent&) const = default;
};

struct ResponseStatusEvent {
  std::int32_t command = 0;
  std::uint8_t code = 0;
  std::string text;
  bool operator==(const ResponseStatusEvent&) const = default;
};

// The text of status bit `bit` (its mask value) of the variable.
struct XmtrStatusEvent {
  std::string variable;
  std::int32_t bit = 0;
  std::string text;
  bool operator==(const XmtrStatusEvent&) const = default;
};

// The body asked for the abort (ProcessAbort), or the user cancelled a prompt.
enum class AbortedBy { kMethod, kUser };
struct AbortEvent {
  AbortedBy by = AbortedBy::kMethod;
  bool operator==(const AbortEvent&) const = default;
};

// A line of the host log written during the run.
struct LogEvent {
  std::string text;
  bool operator==(const LogEvent&) const = default;
};

using Event = std::variant<MethodEvent, EndEvent, AcknowledgeEvent, DelayEvent, SelectEvent, InputEvent, AssignEvent,
                           SendEvent, ResponseStatusEvent, XmtrStatusEvent, AbortEvent, LogEvent>;

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void event(const Event& event) = 0;
};

// Keeps the events.
class TranscriptLog final : public EventSink {
 public:
  void event(const Event& event) override { events_.push_back(event); }
  const std::vector<Event>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

}  // namespace qirhart::runtime
