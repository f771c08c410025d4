// One device configuration as a file: who made it and from what (a device or an offline edit), the
// component and the device it belongs to, and the values by variable name, each with the text and unit
// an engineer saw. The schema is docs/dataset.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hart/definitions.h"
#include "host/values.h"
#include "tools/qirhost/engine/json/value_json.h"

namespace qirhost {

inline constexpr const char* kDataSetFormat = "qirhost-dataset";
inline constexpr int kDataSetVersion = 1;
// A data set of this component is some 5 kB; a file far larger is no data set, and is not read whole.
inline constexpr std::size_t kDataSetSizeLimit = 16 * 1024 * 1024;

struct DataSetValue {
  std::wstring name;
  host::Variant value;  // a number (an enumeration's code) or a text (texts, dates as YYYY-MM-DD)
  std::string text;     // the value as shown
  std::optional<std::string> unit;
  // Read only to decide other values' attributes (a range that is valid only in one mode): kept for
  // showing and comparing, never written to a device.
  bool context = false;
};

struct DataSetDevice {
  int manufacturer_id = 0;
  int device_type = 0;
  std::int64_t device_id = 0;
  std::string tag;
  int universal_revision = 0;
  int transmitter_revision = 0;
  int software_revision = 0;
};

struct DataSet {
  std::string created;  // ISO-8601 UTC, "2026-12-13T10:00:00Z"
  std::string source;   // "device" or "offline"
  std::string component_library;
  std::string component_version;
  DataSetDevice device;
  std::vector<DataSetValue> values;  // in the file's order

  const DataSetValue* find(const std::wstring& name) const;
};

// A file that is no data set of this component: the message names the key (or variable) and what was
// expected there. Commands that read data sets report it as bad input.
class DataSetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value as the data set file holds it: a floating-point value in the shortest decimal that gives the
// single-precision number the device holds (0.1, not 0.10000000149011612).
Json held_value_json(const host::Variant& value);

// "2026-12-13T10:00:00Z".
std::string utc_timestamp(std::chrono::system_clock::time_point at);

// The data set as a JSON document (keys in the order of the schema, values in the data set's order).
std::string data_set_text(const DataSet& data_set);

// Reads a data set and checks its shape against the component's variables: the format and version, the
// keys and their JSON types, every value's variable and the JSON type its variable's type needs, dates.
// Throws DataSetError.
DataSet read_data_set(const std::string& text, hart::Definitions& definitions);

}  // namespace qirhost
