/*
 * Renders audit records and calibrations, each as one line of text or one JSON object. Both forms
 * are built from the same small helpers, which settle how a missing value looks: "-" in text, null
 * in JSON. Nothing here reads the database or changes a record.
 */
#include "tools/qirhost/engine/audit/audit_listing.h"

#include "tools/qirhost/engine/audit/calibration_json.h"

namespace qirhost::audit {
namespace {

using Json = nlohmann::ordered_json;

std::string or_dash(const std::string& text) { return text.empty() ? "-" : text; }

template <typename Number>
std::string or_dash(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "-";
}

template <typename Number>
Json or_null(const std::optional<Number>& number) {
  return number ? Json(*number) : Json(nullptr);
}

Json or_null(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// The close of a line: who made the record and why, where it says.
std::string who_and_why(const Who& who, const std::string& reason) {
  // Each part brings its own leading spaces, so a record without any of them adds nothing to the
  // line. Account "kim" on host "lab2" with user "Kim" and reason "check" gives "  by kim@lab2 as
  // Kim  reason: check".
  std::string text;
  if (!who.account.empty()) text += "  by " + who.account + "@" + or_dash(who.host);
  if (!who.user.empty()) text += (text.empty() ? "  by " : " ") + std::string("as ") + who.user;
  if (!reason.empty()) text += "  reason: " + reason;
  return text;
}

void add_who_and_why(Json& json, const Who& who, const std::string& reason) {
  json["account"] = or_null(who.account);
  json["host"] = or_null(who.host);
  json["user"] = or_null(who.user);
  json["reason"] = or_null(reason);
}

// The tag stays a string even when empty; only the three numbers turn into null.
Json device_json(const Device& device) {
  return {{"manufacturer_id", or_null(device.manufacturer_id)},
          {"device_type", or_null(device.device_type)},
          {"device_id", or_null(device.device_id)},
          {"tag", device.tag}};
}

}  // namespace

std::string listing_line(const Entry& e) {
  std::string line = e.time + "  " + or_dash(e.device.device_id) + "  " + or_dash(e.device.tag) + "  ";
  if (e.kind == Kind::kRun) {
    return line + "run " + e.method + "  " + e.time + " -> " + or_dash(e.ended) + "  exit " + or_dash(e.exit_status) +
           "  " + e.outcome + who_and_why(e.who, e.reason);
  }
  // With nothing known before, 12.5 read afterwards, command 35 and response 0, this part reads "-
  // -> 12.5  command 35/0" after the variable's name.
  line += e.variable + "  " + or_dash(e.before) + " -> " + or_dash(e.after) + "  command " + or_dash(e.command) + "/" +
          or_dash(e.response_code) + "  " + e.outcome;
  if (!e.method.empty()) line += " (" + e.method + ")";
  if (!e.sent.empty()) line += "  sent " + e.sent;
  return line + who_and_why(e.who, e.reason);
}

// The JSON type keeps insertion order, so the order of the assignments is the order of the keys in
// the output. Values that are missing are written as null rather than left out, so records of one
// kind share the same keys.
Json listing_json(const Entry& e) {
  Json json{{"id", e.id},
            {"kind", e.kind == Kind::kRun ? "run" : "change"},
            {"time", e.time},
            {"source", e.source}};
  json.update(device_json(e.device));
  if (e.kind == Kind::kRun) {
    json["method"] = e.method;
    json["ended"] = or_null(e.ended);
    json["exit_status"] = or_null(e.exit_status);
    json["outcome"] = e.outcome;
  } else {
    json["variable"] = e.variable;
    json["before"] = or_null(e.before);
    json["after"] = or_null(e.after);
    json["command"] = or_null(e.command);
    json["response_code"] = or_null(e.response_code);
    json["outcome"] = e.outcome;
    json["method"] = or_null(e.method);
    json["run"] = or_null(e.run);
    json["sent"] = or_null(e.sent);
  }
  add_who_and_why(json, e.who, e.reason);
  return json;
}

// A point with neither readings nor trims only tells what the device answered: level 4, answered
// 4.00 and response 0 give "4 mA: fixed 4.00 (response 0)". Otherwise it tells the course from
// found to left: "4 mA: found 4.02, readings 4.02 4.00, command 45 4.02/0, left 4".
std::string point_text(const CalibrationPoint& point) {
  std::string text = or_dash(point.level) + " mA:";
  if (point.readings.empty() && point.trims.empty()) {
    text += " fixed " + (point.answered.empty() ? std::string("-") : point.answered) + " (response " +
            or_dash(point.response_code) + ")";
    return text;
  }
  text += " found " + or_dash(point.as_found);
  if (!point.readings.empty()) {
    text += ", readings";
    for (const auto& reading : point.readings) text += " " + reading;
  }
  for (const auto& trim : point.trims)
    text += ", command " + std::to_string(trim.command) + " " + or_dash(trim.value) + "/" + or_dash(trim.response_code);
  text += ", left " + or_dash(point.as_left);
  return text;
}

std::string calibration_line(const Calibration& c) {
  std::string line = c.time + "  " + or_dash(c.device.device_id) + "  " + or_dash(c.device.tag) + "  calibration " +
                     c.method + "  " + c.outcome;
  for (const auto& point : c.points) line += "  " + point_text(point);
  return line + who_and_why(c.who, c.reason);
}

Json calibration_json(const Calibration& c) {
  Json json{{"id", c.id}, {"run", c.run}, {"time", c.time}, {"method", c.method}, {"outcome", c.outcome}};
  json.update(device_json(c.device));
  // points_json also writes the points column of the database, so a change to its shape affects
  // stored records as well as this listing.
  json["points"] = points_json(c.points);
  add_who_and_why(json, c.who, c.reason);
  return json;
}

}  // namespace qirhost::audit
