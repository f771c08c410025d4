/*
 * Turns the text of a data set file into a DataSet, or throws DataSetError at the first thing that
 * does not fit. The text is parsed, format and version are settled, and then the header, the
 * component, the device block and the values are read in turn through small typed accessors that
 * carry the path of the key for the message. Checks that need several values together, units first
 * and then the component's own judgement, run last on the filled data set. Nothing is kept between
 * calls, and the component's definitions decide which variables exist and what type each one has.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "hart/encoding.h"
#include "hart/quantities.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dataset/comparison.h"
#include "tools/qirhost/engine/dataset/component_value_check.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/json/json_input.h"

namespace qirhost {
namespace {

// Being noreturn lets a caller use what it has just tested, such as an optional it dereferences,
// without an else branch.
[[noreturn]] void fail(const std::string& where, const std::string& expected, const Json& found) {
  throw DataSetError(where + ": expected " + expected + ", found " + found_text(found));
}

// The reference points into the object passed in, so it stays usable only as long as the parsed
// document does.
const Json& member(const Json& object, const std::string& where, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) throw DataSetError(where + ": the key \"" + key + "\" is missing");
  return *it;
}

const Json& object_at(const Json& object, const std::string& where, const std::string& key) {
  const Json& found = member(object, where, key);
  if (!found.is_object()) fail(where + "." + key, "an object", found);
  return found;
}

std::string text_at(const Json& object, const std::string& where, const std::string& key) {
  const Json& found = member(object, where, key);
  if (!found.is_string()) fail(where + "." + key, "a text", found);
  return found.get<std::string>();
}

// A whole number within 32 bits, signed or not (a number too large for that is no value of the device's).
std::optional<std::int64_t> whole_number(const Json& found) {
  // A number written with a decimal point, such as 5.0, is held as floating point and gives no
  // result here.
  if (!found.is_number_integer()) return std::nullopt;
  if (found.is_number_unsigned()) {
    const auto n = found.get<std::uint64_t>();
    // The widest accepted span is -2147483648 to 4294967295. Callers that need less narrow it
    // themselves, as identity_number_at and value_of_type do.
    return n <= std::numeric_limits<std::uint32_t>::max() ? std::optional<std::int64_t>(n) : std::nullopt;
  }
  const auto n = found.get<std::int64_t>();
  return n >= std::numeric_limits<std::int32_t>::min() ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::int64_t whole_at(const Json& object, const std::string& where, const std::string& key) {
  const Json& found = member(object, where, key);
  auto whole = whole_number(found);
  if (!whole) fail(where + "." + key, "a whole number", found);
  return *whole;
}

// A whole number of command 0's identity, which carries it in `bits` bits.
std::int64_t identity_number_at(const Json& device, const std::string& key, int bits) {
  // 8 bits give 255, 16 give 65535 and 24 give 16777215. Shifting a 64-bit one keeps the
  // computation clear of int's width.
  const std::int64_t most = (std::int64_t{1} << bits) - 1;
  // This must come before the device[key] in the message below: whole_at throws when the key is
  // missing, and indexing a const object needs a key that is there.
  const std::int64_t number = whole_at(device, "device", key);
  if (number < 0 || number > most)
    fail("device." + key, "a whole number from 0 to " + std::to_string(most), device[key]);
  return number;
}

bool digits(const std::string& text, std::size_t from, std::size_t count) {
  // The length is tested first, so a text that is too short answers false instead of being read
  // past its end.
  if (text.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// YYYY-MM-DD of a day that exists.
bool is_date(const std::string& text) {
  // The size test guards the indexing, and the digit tests guard the conversions below: std::stoi
  // would accept a sign or blanks, and throws on a text without digits.
  if (text.size() != 10 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
      !digits(text, 8, 2)) {
    return false;
  }
  const std::chrono::year_month_day day{std::chrono::year{std::stoi(text.substr(0, 4))},
                                        std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                                        std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  // The calendar decides here, leap years included: 2024-02-29 passes, while 2025-02-29 and
  // 2025-13-01 do not.
  return day.ok();
}

// YYYY-MM-DDTHH:MM:SSZ, seconds optionally with a fraction.
bool is_utc_timestamp(const std::string& text) {
  // At least 20 characters are needed before the fixed positions may be indexed. The same test
  // keeps size() - 20 below from wrapping around.
  if (text.size() < 20 || !is_date(text.substr(0, 10)) || text[10] != 'T' || !digits(text, 11, 2) || text[13] != ':' ||
      !digits(text, 14, 2) || text[16] != ':' || !digits(text, 17, 2) || text.back() != 'Z') {
    return false;
  }
  // What lies between the seconds and the Z: nothing for 10:00:00Z, ".25" for 10:00:00.25Z. A lone
  // "." is refused, as a fraction needs at least one digit.
  const std::string fraction = text.substr(19, text.size() - 20);
  return fraction.empty() || (fraction.size() > 1 && fraction[0] == '.' && digits(fraction, 1, fraction.size() - 1));
}

std::string kind_text(hart::TypeKind kind) {
  switch (kind) {
    case hart::TypeKind::Float: return "a floating-point value";
    case hart::TypeKind::Integer: return "an integer";
    case hart::TypeKind::Unsigned: return "an unsigned integer";
    case hart::TypeKind::Enumerated: return "an enumeration";
    case hart::TypeKind::BitEnumerated: return "a set of bits";
    case hart::TypeKind::Index: return "an index";
    case hart::TypeKind::PackedAscii: return "a text";
    case hart::TypeKind::Date: return "a date";
  }
  // Reached only by a value outside the listed kinds; the wording completes the "name is ..."
  // phrase in value_of_type.
  return "of an unknown kind";
}

// The JSON a variable's type needs: a number (whole for every integral kind: an enumeration as its
// code), a text, or a date as YYYY-MM-DD.
host::Variant value_of_type(const hart::VariableDef& def, const Json& found, const std::string& where) {
  const std::string what = " (" + qirhart::utf8(def.name) + " is " + kind_text(def.type.kind) + ")";
  switch (def.type.kind) {
    case hart::TypeKind::Float:
      // An integer in the JSON is accepted too, so 5 and 5.0 both serve for a floating-point
      // variable.
      if (!found.is_number()) fail(where, "a number" + what, found);
      // The device holds single precision: a number beyond it would reach the device as infinity.
      if (!std::isfinite(static_cast<float>(found.get<double>())))
        fail(where, "a number within single precision (about 3.4e38)" + what, found);
      // The value stays in double precision; the cast to float above is only a test. 1e39 is
      // finite as a double but not as a float, so it is refused.
      return found.get<double>();
    case hart::TypeKind::PackedAscii:
      if (!found.is_string()) fail(where, "a text" + what, found);
      return qirhart::wide(found.get<std::string>());
    case hart::TypeKind::Date: {
      if (!found.is_string() || !is_date(found.get<std::string>())) fail(where, "a date YYYY-MM-DD" + what, found);
      try {
        // The parsed result is dropped, since the value is kept as text. The call is made for its
        // exception: a day that exists may still be one the device's date encoding cannot hold,
        // and that becomes a DataSetError with the path.
        hart::parse_date(found.get<std::string>());
      } catch (const hart::EncodingError& error) {
        throw DataSetError(where + ": " + error.what());
      }
      return qirhart::wide(found.get<std::string>());
    }
    default: {
      auto whole = whole_number(found);
      // Integral values are held as a signed 32-bit number, so 3000000000 passes whole_number but
      // is refused here, before the cast could change it.
      if (!whole || *whole > std::numeric_limits<std::int32_t>::max()) fail(where, "a whole number" + what, found);
      return static_cast<std::int32_t>(*whole);
    }
  }
}

DataSetValue read_value(const std::string& name, const Json& entry, hart::Definitions& definitions) {
  const std::string where = key_path("values", name);
  DataSetValue value;
  value.name = qirhart::wide(name);
  const hart::ValueStore none;
  // Looked up with no values held, because at this point only the variable's existence and type
  // matter. Ranges and entries depend on the other values and are judged once the whole set is
  // read.
  auto def = definitions.variable(value.name, none);
  if (!def) throw DataSetError(where + ": the component has no variable named " + key_for_message(name));
  if (!entry.is_object()) fail(where, "an object with \"value\"", entry);
  value.value = value_of_type(*def, member(entry, where, "value"), where + ".value");
  if (auto text = entry.find("text"); text != entry.end()) {
    if (!text->is_string()) fail(where + ".text", "a text", *text);
    value.text = text->get<std::string>();
  }
  // A null unit reads the same as a missing one: the value has no unit, and check_units passes
  // over it.
  if (auto unit = entry.find("unit"); unit != entry.end() && !unit->is_null()) {
    if (!unit->is_string()) fail(where + ".unit", "a text or null", *unit);
    value.unit = unit->get<std::string>();
  }
  if (auto context = entry.find("context"); context != entry.end()) {
    if (!context->is_boolean()) fail(where + ".context", "true or false", *context);
    value.context = context->get<bool>();
  }
  return value;
}

// The one code the component allows for an identity variable (manufacturer, device type).
void check_described(const Json& device, const char* key, hart::Definitions& definitions, std::int64_t found) {
  auto def = definitions.variable(qirhart::wide(key), hart::ValueStore{});
  // The check applies only where the component lists exactly one entry. With no such variable, or
  // with several entries, any code is let through here.
  if (!def || def->entries.size() != 1 || def->entries.front().first == found) return;
  throw DataSetError("device." + std::string(key) + ": expected " + std::to_string(def->entries.front().first) + " (" +
                     qirhart::utf8(def->entries.front().second) + ", the device this component describes), found " +
                     found_text(device[key]));
}

DataSetDevice read_device(const Json& device, hart::Definitions& definitions) {
  const std::string where = "device";
  DataSetDevice read;
  read.manufacturer_id = static_cast<int>(identity_number_at(device, "manufacturer_id", 16));
  read.device_type = static_cast<int>(identity_number_at(device, "device_type", 16));
  read.device_id = identity_number_at(device, "device_id", 24);
  // The length counts bytes, and an empty tag passes. A byte above 0x7e is refused whether char is
  // signed or not: as a negative number it falls below 0x20.
  read.tag = text_at(device, where, "tag");
  // Shown as it is (in show's header, the audit trail): what command 13 carries, never a terminal's control.
  if (read.tag.size() > 32 ||
      std::any_of(read.tag.begin(), read.tag.end(), [](char c) { return c < 0x20 || c > 0x7e; }))
    fail("device.tag", "a tag of printable characters, at most 32", device["tag"]);
  read.universal_revision = static_cast<int>(identity_number_at(device, "universal_revision", 8));
  read.transmitter_revision = static_cast<int>(identity_number_at(device, "transmitter_revision", 8));
  read.software_revision = static_cast<int>(identity_number_at(device, "software_revision", 8));
  check_described(device, "manufacturer_id", definitions, read.manufacturer_id);
  check_described(device, "device_type", definitions, read.device_type);
  return read;
}

// Removes blanks only; tabs and other white space stay and count as differences.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// A number means the quantity its unit variable names: a value whose unit disagrees with the data set's own
// unit variable (a unit code edited by hand, the numbers left as they were) would be written as another
// quantity, so such a file is refused. A value without a unit is taken in the unit its unit variable holds.
void check_units(const DataSet& data_set, hart::Definitions& definitions) {
  const hart::Quantities quantities(definitions.unit_relations());
  const hart::ValueStore values = values_of(data_set);
  for (const auto& value : data_set.values) {
    const auto unit = quantities.unit_of(value.name);
    // Nothing to compare when the file gives no unit, the variable has no unit variable, or the
    // data set does not hold that unit variable.
    if (!value.unit || !unit || !values.contains(*unit)) continue;
    // The entries are asked for under the data set's own values, since those may decide which
    // units are on offer.
    auto def = definitions.variable(*unit, values);
    if (!def) continue;
    const host::Variant code = values.get(*unit);
    for (const auto& [entry, text] : def->entries) {
      // A code that matches no entry raises nothing in this loop; whether the code itself is
      // acceptable is for check_values_against_component.
      if (!host::equal_values(code, entry)) continue;
      const std::string held = trimmed(qirhart::utf8(text));
      // Blanks around either text do not matter, so "mA" agrees with an entry " mA ", but capitals
      // do: "ma" would be refused.
      if (trimmed(*value.unit) != held)
        throw DataSetError("values." + qirhart::utf8(value.name) + ".unit: " + quoted_input(*value.unit) +
                           " is not the unit " + qirhart::utf8(*unit) + " holds (" + held + " (" +
                           std::to_string(entry) +
                           ")); change a unit with qirhost offline set, which converts the values given in it");
    }
  }
}

}  // namespace

DataSet read_data_set(const std::string& text, hart::Definitions& definitions) {
  Json document;
  try {
    document = read_json(text);
  } catch (const JsonInputError& error) {
    // Without a position the message gets its own opening words; otherwise the error's full text
    // is used.
    throw DataSetError(error.where().empty() ? "not a JSON document: " + error.problem() : error.what());
  }
  if (!document.is_object()) fail("the data set", "a JSON object", document);
  const std::string top = "the data set";
  const Json& format = member(document, top, "format");
  // Format and version come before the other keys, so a foreign document is reported as such and
  // not by some key it happens to lack. A value of another JSON type compares unequal and ends in
  // the same message.
  if (format != kDataSetFormat) fail("format", "\"" + std::string(kDataSetFormat) + "\"", format);
  const Json& version = member(document, top, "version");
  if (version != kDataSetVersion) fail("version", std::to_string(kDataSetVersion), version);

  DataSet data_set;
  data_set.created = text_at(document, top, "created");
  if (!is_utc_timestamp(data_set.created)) fail("created", "a UTC time YYYY-MM-DDTHH:MM:SSZ", document["created"]);
  data_set.source = text_at(document, top, "source");
  if (data_set.source != "device" && data_set.source != "offline") {
    fail("source", "\"device\" or \"offline\"", document["source"]);
  }
  const Json& component = object_at(document, top, "component");
  data_set.component_library = text_at(component, "component", "library");
  data_set.component_version = text_at(component, "component", "version");
  data_set.device = read_device(object_at(document, top, "device"), definitions);
  for (const auto& [name, entry] : object_at(document, top, "values").items())
    data_set.values.push_back(read_value(name, entry, definitions));
  // Both checks need the complete list: a unit variable may stand later in the file than the
  // values that use it, and validity is judged under all values together.
  check_units(data_set, definitions);
  check_values_against_component(data_set, definitions);
  return data_set;
}

}  // namespace qirhost
