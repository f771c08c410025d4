/*
 * Turns calibration points into a JSON array and back. points_json writes an empty text or a
 * missing number as null, and points_of reads null back as an empty text or no number, so the two
 * mirror each other. Reading is lenient: a field of an unexpected type counts as missing, and text
 * that does not parse as an array gives no points.
 */
#include "tools/qirhost/engine/audit/calibration_json.h"

#include "tools/qirhost/engine/json/json_input.h"

namespace qirhost::audit {
namespace {

using Json = nlohmann::ordered_json;

Json null_or(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
Json null_or(const std::optional<int>& number) { return number ? Json(*number) : Json(nullptr); }

std::string text_of(const Json& json, const char* key) {
  const auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : "";
}

// A number written as 4.0 is not an integer to the library and reads as none.
std::optional<int> number_of(const Json& json, const char* key) {
  const auto found = json.find(key);
  return found != json.end() && found->is_number_integer() ? std::optional<int>(found->get<int>()) : std::nullopt;
}

}  // namespace

Json points_json(const std::vector<CalibrationPoint>& points) {
  // Made an array at once: a default Json is null, so an empty list of points would come out as
  // null instead of [].
  Json out = Json::array();
  for (const auto& point : points) {
    Json trims = Json::array();
    for (const auto& trim : point.trims)
      trims.push_back({{"command", trim.command}, {"sent", trim.value}, {"response_code", null_or(trim.response_code)}});
    out.push_back({{"level", point.level},
                   {"answered", null_or(point.answered)},
                   {"response_code", null_or(point.response_code)},
                   {"readings", point.readings},
                   {"trims", trims},
                   {"as_found", null_or(point.as_found)},
                   {"as_left", null_or(point.as_left)}});
  }
  return out;
}

std::vector<CalibrationPoint> points_of(const std::string& text) {
  std::vector<CalibrationPoint> points;
  Json json;
  try {
    json = read_json(text);
  } catch (const JsonInputError&) {
    return points;  // a record damaged outside qirhost lists without its points
  }
  if (!json.is_array()) return points;
  for (const auto& item : json) {
    // Without this a stray number in the array would become a blank point, as find on a non-object
    // finds nothing.
    if (!item.is_object()) continue;
    CalibrationPoint point;
    point.level = text_of(item, "level");
    point.answered = text_of(item, "answered");
    point.response_code = number_of(item, "response_code");
    // Elements that are not text are dropped one by one: ["4.01", 7, "4.02"] reads as 4.01 and
    // 4.02.
    if (auto readings = item.find("readings"); readings != item.end() && readings->is_array())
      for (const auto& reading : *readings)
        if (reading.is_string()) point.readings.push_back(reading.get<std::string>());
    if (auto trims = item.find("trims"); trims != item.end() && trims->is_array())
      for (const auto& trim : *trims)
        if (trim.is_object())
          point.trims.push_back({number_of(trim, "command").value_or(0), text_of(trim, "sent"),
                                 number_of(trim, "response_code")});
    point.as_found = text_of(item, "as_found");
    point.as_left = text_of(item, "as_left");
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace qirhost::audit
