/*
 * Turns one audit record into a line of text or a JSON object. Both forms start with the fields
 * that changes and runs share and then branch on the record's kind. Small helpers make missing
 * values visible: a dash in the text, null in the JSON.
 */
#include "tools/qirhost/audit/audit_listing.h"

namespace qirhost::audit {
namespace {

std::string or_dash(const std::string& text) { return text.empty() ? "-" : text; }

// Only a missing number becomes a dash, because 0 is a value: command 35 answered with code 0
// reads "command 35/0", and without an answer "command 35/-".
template <typename Number>
std::string or_dash(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "-";
}

template <typename Number>
nlohmann::ordered_json or_null(const std::optional<Number>& number) {
  return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json or_null(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

std::string listing_line(const Entry& e) {
  std::string line = e.time + "  " + or_dash(e.device.device_id) + "  " + or_dash(e.device.tag) + "  ";
  if (e.kind == Kind::kRun) {
    return line + "run " + e.method + "  " + e.time + " -> " + or_dash(e.ended) + "  exit " + or_dash(e.exit_status) +
           "  " + e.outcome;
  }
  line += e.variable + "  " + or_dash(e.before) + " -> " + or_dash(e.after) + "  command " + or_dash(e.command) + "/" +
          or_dash(e.response_code) + "  " + e.outcome;
  if (!e.method.empty()) line += " (" + e.method + ")";
  return line;
}

nlohmann::ordered_json listing_json(const Entry& e) {
  // ordered_json keeps keys in the order they are added, so the shared fields come first in either
  // kind of record. The tag stays a string even when it is empty, unlike in the text line, which
  // shows a dash.
  nlohmann::ordered_json json{{"id", e.id},
                              {"kind", e.kind == Kind::kRun ? "run" : "change"},
                              {"time", e.time},
                              {"source", e.source},
                              {"manufacturer_id", or_null(e.device.manufacturer_id)},
                              {"device_type", or_null(e.device.device_type)},
                              {"device_id", or_null(e.device.device_id)},
                              {"tag", e.device.tag}};
  if (e.kind == Kind::kRun) {
    json["method"] = e.method;
    json["ended"] = or_null(e.ended);
    json["exit_status"] = or_null(e.exit_status);
    json["outcome"] = e.outcome;
    return json;
  }
  json["variable"] = e.variable;
  json["before"] = or_null(e.before);
  json["after"] = or_null(e.after);
  json["command"] = or_null(e.command);
  json["response_code"] = or_null(e.response_code);
  json["outcome"] = e.outcome;
  json["method"] = or_null(e.method);
  json["run"] = or_null(e.run);
  return json;
}

}  // namespace qirhost::audit
