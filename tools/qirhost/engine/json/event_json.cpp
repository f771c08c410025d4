/*
 * Turns the events of a method run into JSON objects and writes them as a stream of lines. A
 * visitor picks the overload for the event's type, so an event type without one does not compile;
 * the sink then prints the object and flushes.
 */
#include "tools/qirhost/engine/json/event_json.h"

namespace qirhost {
namespace {

namespace runtime = qirhart::runtime;

Json fields(const runtime::MethodEvent& e) { return {{"event", "method"}, {"name", e.name}, {"in_abort", e.in_abort}}; }
Json fields(const runtime::EndEvent& e) { return {{"event", "end"}, {"name", e.name}}; }
Json fields(const runtime::AcknowledgeEvent& e) { return {{"event", "acknowledge"}, {"text", e.text}}; }
Json fields(const runtime::DelayEvent& e) { return {{"event", "delay"}, {"seconds", e.seconds}, {"text", e.text}}; }

Json fields(const runtime::SelectEvent& e) {
  return {{"event", "select"}, {"text", e.text}, {"options", e.options}, {"choice", e.choice}};
}

// "value" is null when the event carries none, so the key is present either way.
Json fields(const runtime::InputEvent& e) {
  return {{"event", "input"},
          {"text", e.text},
          {"variable", e.variable},
          {"value", e.value ? json_value(*e.value) : Json(nullptr)}};
}

Json fields(const runtime::AssignEvent& e) {
  return {{"event", "assign"}, {"variable", e.variable}, {"value", json_value(e.value)}};
}

Json fields(const runtime::SendEvent& e) {
  // Both codes start as null and are filled only when an answer came, which keeps the keys and
  // their order the same for every send.
  Json event{{"event", "send"}, {"command", e.command}, {"response_code", nullptr}, {"device_status", nullptr}};
  if (e.answer) {
    event["response_code"] = e.answer->response_code;
    event["device_status"] = e.answer->device_status;
  }
  return event;
}

Json fields(const runtime::ResponseStatusEvent& e) {
  return {{"event", "response_status"}, {"command", e.command}, {"code", e.code}, {"text", e.text}};
}

Json fields(const runtime::XmtrStatusEvent& e) {
  return {{"event", "xmtr_status"}, {"variable", e.variable}, {"bit", e.bit}, {"text", e.text}};
}

Json fields(const runtime::AbortEvent& e) {
  return {{"event", "abort"}, {"by", e.by == runtime::AbortedBy::kUser ? "user" : "method"}};
}

Json fields(const runtime::LogEvent& e) { return {{"event", "log"}, {"text", e.text}}; }

}  // namespace

Json event_json(const qirhart::runtime::Event& event) {
  return std::visit([](const auto& e) { return fields(e); }, event);
}

// Without an indent dump() prints on one line and escapes line breaks inside texts, so each
// newline written here ends exactly one event.
void JsonLinesTranscript::event(const qirhart::runtime::Event& event) {
  out_ << event_json(event).dump() << "\n" << std::flush;
}

}  // namespace qirhost
