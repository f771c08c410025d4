// Reading commands as the dump prints them, for the command tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qirtest {

// One data item in a single word: "#254" for a constant, the referenced name ("-" for an empty
// reference) for a reference, followed by "&F8" for a mask, "+info" and "+index" for the qualifiers.
inline std::string describe_item(const nlohmann::json& item) {
  if (item.at("kind") == 0) return "#" + std::to_string(item.at("constant").get<int>());
  std::string text = item.at("ref").is_null() ? "-" : item.at("ref").at("name").get<std::string>();
  if (int mask = item.at("mask").get<int>(); mask != 0) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "&%02X", mask);
    text += hex;
  }
  if (item.at("info").get<bool>()) text += "+info";
  if (item.at("index").get<bool>()) text += "+index";
  return text;
}

inline std::vector<std::string> describe_items(const nlohmann::json& items) {
  std::vector<std::string> words;
  for (const auto& item : items) words.push_back(describe_item(item));
  return words;
}

// A copy, so that it may be taken from a temporary command.
inline nlohmann::json only_transaction(const nlohmann::json& command) { return command.at("transactions").at(0); }

}  // namespace qirtest
