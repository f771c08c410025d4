// A method run's events in the JSON `qirhost run --transcript` prints: every kind with its fields in order,
// the cancelled and unanswered forms, and every kind of value.
#include "tools/qirhost/engine/json/event_json.h"

#include <gtest/gtest.h>

namespace {

namespace runtime = qirhart::runtime;

// Turns hand-built events into JSON and compares the whole text, so a renamed field, a changed
// order or another number format fails as surely as a wrong value. No runtime or device takes
// part: each row holds an event and the exact line expected for it, and one loop checks them all.
TEST(EventJson, EachKindHasItsNameAndItsFieldsInOrder) {
  // The event member takes any of the event structs by conversion, which lets kinds with different
  // fields share one table.
  struct Case {
    runtime::Event event;
    const char* json;
  };
  // The rows pin the forms that are easy to lose. A choice counts from 0, so 2 is "Other", and -1
  // stands for no choice. An input without a value, an empty variant and a send without a reply
  // all write null and keep their fields instead of leaving them out. Numbers keep their type: the
  // double 4.0 prints as 4.0, the 16-bit 1 as 1. A uint8_t of 200 prints as a number, not as a
  // character, and ß stays UTF-8 instead of becoming an escape.
  const Case cases[] = {
      {runtime::MethodEvent{"loop_test", false}, R"({"event":"method","name":"loop_test","in_abort":false})"},
      {runtime::MethodEvent{"return_to_normal", true},
       R"({"event":"method","name":"return_to_normal","in_abort":true})"},
      {runtime::EndEvent{"loop_test"}, R"({"event":"end","name":"loop_test"})"},
      {runtime::AcknowledgeEvent{"Ausgang Feldgerät fest auf 4.00 mA"},
       R"({"event":"acknowledge","text":"Ausgang Feldgerät fest auf 4.00 mA"})"},
      {runtime::DelayEvent{3, "Returning fld dev to original output"},
       R"({"event":"delay","seconds":3,"text":"Returning fld dev to original output"})"},
      {runtime::SelectEvent{"Choose analog output level", {"4mA", "20mA", "Other", "End"}, 2},
       R"({"event":"select","text":"Choose analog output level","options":["4mA","20mA","Other","End"],"choice":2})"},
      {runtime::SelectEvent{"Choose", {"4mA"}, -1},
       R"({"event":"select","text":"Choose","options":["4mA"],"choice":-1})"},
      {runtime::InputEvent{"Enter meter value", "flow_analog_value", host::Variant(4.5)},
       R"({"event":"input","text":"Enter meter value","variable":"flow_analog_value","value":4.5})"},
      {runtime::InputEvent{"Tag", "tag", std::nullopt},
       R"({"event":"input","text":"Tag","variable":"tag","value":null})"},
      {runtime::AssignEvent{"header_status", std::int16_t{1}},
       R"({"event":"assign","variable":"header_status","value":1})"},
      {runtime::AssignEvent{"flow_analog_value", 4.0},
       R"({"event":"assign","variable":"flow_analog_value","value":4.0})"},
      {runtime::AssignEvent{"x", std::int32_t{-70000}}, R"({"event":"assign","variable":"x","value":-70000})"},
      {runtime::AssignEvent{"x", std::uint8_t{200}}, R"({"event":"assign","variable":"x","value":200})"},
      {runtime::AssignEvent{"tag", host::WText(L"FT-\u00df")}, R"({"event":"assign","variable":"tag","value":"FT-ß"})"},
      {runtime::AssignEvent{"x", host::Variant{}}, R"({"event":"assign","variable":"x","value":null})"},
      {runtime::SendEvent{40, runtime::ReplyStatus{3, 64}},
       R"({"event":"send","command":40,"response_code":3,"device_status":64})"},
      {runtime::SendEvent{48, std::nullopt},
       R"({"event":"send","command":48,"response_code":null,"device_status":null})"},
      {runtime::ResponseStatusEvent{40, 3, "Passed parameter too large"},
       R"({"event":"response_status","command":40,"code":3,"text":"Passed parameter too large"})"},
      {runtime::XmtrStatusEvent{"device_status", 64, "Field device malfunction"},
       R"({"event":"xmtr_status","variable":"device_status","bit":64,"text":"Field device malfunction"})"},
      {runtime::AbortEvent{runtime::AbortedBy::kMethod}, R"({"event":"abort","by":"method"})"},
      {runtime::AbortEvent{runtime::AbortedBy::kUser}, R"({"event":"abort","by":"user"})"},
      {runtime::LogEvent{"command 40 not sent: no value"}, R"({"event":"log","text":"command 40 not sent: no value"})"},
  };
  // dump() without an indent writes no spaces or line breaks, which is why the raw strings hold
  // none between fields. EXPECT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(qirhost::event_json(c.event).dump(), c.json);
}

}  // namespace
