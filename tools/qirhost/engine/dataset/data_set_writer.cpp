/*
 * Builds the JSON text of a data set: a header with format, version, creation time, source,
 * component and device, then one entry for each value, keyed by its UTF-8 name. Floating-point
 * values pass through held_value_json on the way, so the text shows the short decimal and not the
 * digits that single precision adds.
 */
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fmt/format.h>

#include "qirhart/text.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {
namespace {

// The device holds its floating-point values in single precision: the shortest decimal that gives the
// same single-precision number is the value the engineer set (0.1, not 0.10000000149011612).
double shortest_single(double value) {
  // NaN never compares equal to itself, so the search below could not match it.
  if (!std::isfinite(value)) return value;
  const float held = static_cast<float>(value);
  // Nine significant digits are enough to tell any two single-precision numbers apart, so the loop
  // finds a match by then. For 0.1 the first pass prints "0.1", which converts back to the same
  // float and is returned.
  for (int digits = 1; digits <= 9; ++digits) {
    const double shorter = std::strtod(fmt::format("{:.{}g}", static_cast<double>(held), digits).c_str(), nullptr);
    if (static_cast<float>(shorter) == held) return shorter;
  }
  return static_cast<double>(held);
}

}  // namespace

Json held_value_json(const host::Variant& value) {
  if (const double* number = std::get_if<double>(&value)) return shortest_single(*number);
  return json_value(value);
}

// The pointer refers into `values` and holds only until that vector changes; null means the name
// is absent.
const DataSetValue* DataSet::find(const std::wstring& name) const {
  for (const auto& value : values)
    if (value.name == name) return &value;
  return nullptr;
}

std::string utc_timestamp(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  // gmtime_r fills the caller's own struct, so concurrent calls do not share a buffer.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string data_set_text(const DataSet& data_set) {
  Json document;
  document["format"] = kDataSetFormat;
  document["version"] = kDataSetVersion;
  document["created"] = data_set.created;
  document["source"] = data_set.source;
  document["component"] = {{"library", data_set.component_library}, {"version", data_set.component_version}};
  const DataSetDevice& device = data_set.device;
  document["device"] = {{"manufacturer_id", device.manufacturer_id},
                        {"device_type", device.device_type},
                        {"device_id", device.device_id},
                        {"tag", device.tag},
                        {"universal_revision", device.universal_revision},
                        {"transmitter_revision", device.transmitter_revision},
                        {"software_revision", device.software_revision}};
  Json values = Json::object();
  for (const auto& value : data_set.values) {
    Json entry = {{"value", held_value_json(value.value)}, {"text", value.text}};
    // The unit is always written, as null when there is none, while "context" appears only when
    // true, so its absence means false.
    entry["unit"] = value.unit ? Json(*value.unit) : Json(nullptr);
    if (value.context) entry["context"] = true;
    values[qirhart::utf8(value.name)] = std::move(entry);
  }
  document["values"] = std::move(values);
  return document.dump(1) + "\n";
}

}  // namespace qirhost
