// A method run's transcript events as short lines that read like the run: "method loop_test",
// "acknowledge <text>", "select <text> -> 3", "send 40 rc=3", "response 40/3 <text>", "abort by user".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qirtest {

// Keys are read with at(), so an event lacking a field its kind needs throws instead of giving a
// partial line. Numbers are printed as their JSON text: command 40 with response_code 3 gives
// "send 40 rc=3", and a null response_code gives "send 40 no answer".
inline std::string story_line(const nlohmann::ordered_json& e) {
  const std::string kind = e.at("event");
  auto text = [&](const char* key) { return e.at(key).get<std::string>(); };
  auto number = [&](const char* key) { return e.at(key).dump(); };
  if (kind == "method") return "method " + text("name") + (e.at("in_abort").get<bool>() ? " (abort)" : "");
  if (kind == "end") return "end " + text("name");
  if (kind == "acknowledge") return "acknowledge " + text("text");
  if (kind == "delay") return "delay " + number("seconds") + " " + text("text");
  if (kind == "select") return "select " + text("text") + " -> " + number("choice");
  // The value may be of any JSON type, so it is dumped: a string keeps its quotes, which tells "5"
  // from 5.
  if (kind == "input") return "input " + text("variable") + " = " + e.at("value").dump();
  if (kind == "assign") return "assign " + text("variable") + " = " + e.at("value").dump();
  if (kind == "send") {
    return "send " + number("command") +
           (e.at("response_code").is_null() ? " no answer" : " rc=" + number("response_code"));
  }
  if (kind == "response_status") return "response " + number("command") + "/" + number("code") + " " + text("text");
  if (kind == "xmtr_status") return "bit " + text("variable") + "/" + number("bit") + " " + text("text");
  if (kind == "abort") return "abort by " + text("by");
  if (kind == "log") return "log " + text("text");
  // A kind without a wording of its own still shows up by its bare name, so story() keeps one line
  // per event.
  return kind;
}

inline std::vector<std::string> story(const std::vector<nlohmann::ordered_json>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(story_line(e));
  return out;
}

}  // namespace qirtest
