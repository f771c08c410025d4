/*
 * Turns a plant file's JSON text into a Plant and a Plant back into text, stopping at the first
 * problem with a PlantFileError that says where it is. Reading runs from read_plant through
 * plant_from_text, which checks the top level, has device_of check each entry alone, and compares
 * the devices with one another only afterwards, in refuse_doubles. Writing goes the other way:
 * plant_text builds the document and puts it through plant_from_text before write_plant stores it.
 * A Place travels with the checks and supplies the start of each message. link_problem and
 * link_place use the same parsers, so a link the first accepts has a non-empty place in the
 * second.
 */
#include "tools/qirhost/engine/plant/plant_file.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "tools/qirhost/engine/json/json_input.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirhost::plant {
namespace {

// A plant of thousands of devices is a few megabytes; more is no plant file.
constexpr std::size_t kPlantFileLimit = 64 * 1024 * 1024;
// Counted in characters, not bytes; tag_problem's message spells the number out, so the two change
// together.
constexpr std::size_t kLongestTag = 32;  // HART's long tag

// plant_text's output is read back through these sets, so a new key has to be listed here before
// it can be written.
const std::set<std::string> kTopKeys = {"format", "version", "poll_interval", "devices"};
const std::set<std::string> kDeviceKeys = {"tag",           "link",     "polling_address", "area",     "approved",
                                           "poll_interval", "identity", "monitor",         "not_found"};
const std::set<std::string> kIdentityKeys = {"manufacturer_id", "device_type", "device_id"};

// Where in the file a problem is: "plant.json: devices[2] (tag "FT-101"): ".
class Place {
 public:
  explicit Place(std::string file) : file_(std::move(file)) {}
  // Returns a copy with its own entry text, so the file's Place can serve every device in turn.
  // The tag is added only when the entry is an object holding a text there, because this runs
  // before device_of has checked the entry.
  Place device(std::size_t index, const Json& entry) const {
    Place place = *this;
    place.entry_ = "devices[" + std::to_string(index) + "]";
    if (entry.is_object())
      if (auto tag = entry.find("tag"); tag != entry.end() && tag->is_string())
        place.entry_ += " (tag " + quoted_input(tag->get_ref<const std::string&>()) + ")";
    return place;
  }
  // Empty parts are left out along with their colon. Callers rely on this never returning: they
  // use the checked value straight afterwards, without a branch of their own.
  [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
    std::string where = file_ + ": ";
    if (!entry_.empty()) where += entry_ + ": ";
    if (!field.empty()) where += field + ": ";
    throw PlantFileError(where + problem);
  }
  [[noreturn]] void expected(const std::string& field, const std::string& what, const Json& found) const {
    fail(field, "expected " + what + ", found " + found_text(found));
  }

 private:
  std::string file_;
  std::string entry_;
};

void refuse_unknown_keys(const Json& object, const std::set<std::string>& known, const Place& place,
                         const std::string& within) {
  for (const auto& [key, value] : object.items()) {
    if (!known.contains(key)) place.fail(key_path(within, key), "unknown key (a typing error would be lost)");
  }
}

// A null counts as an absent key, so "area": null reads like no area at all. The pointer leads
// into `object` and is good only as long as that lives.
const Json* optional_member(const Json& object, const std::string& key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& required_member(const Json& object, const std::string& key, const Place& place) {
  const Json* found = optional_member(object, key);
  if (!found) place.fail(key, "missing");
  return *found;
}

// `field` is used only for the message. The range includes both ends, and a number written with a
// fraction, such as 5.0, is refused because the parser keeps it as floating point.
std::int64_t whole_in(const Json& found, std::int64_t low, std::int64_t high, const Place& place,
                      const std::string& field) {
  const std::string what = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (!found.is_number_integer()) place.expected(field, what, found);
  // The parser keeps non-negative numbers unsigned, and those are compared unsigned:
  // 18446744073709551615 read as signed would become -1. Only the signed branch looks at `low`,
  // which is 0 in each call here.
  if (found.is_number_unsigned() ? found.get<std::uint64_t>() > static_cast<std::uint64_t>(high)
                                 : found.get<std::int64_t>() < low || found.get<std::int64_t>() > high)
    place.expected(field, what, found);
  return found.get<std::int64_t>();
}

double interval_of(const Json& found, const Place& place, const std::string& field) {
  const std::string what = "seconds from 0.1 to 86400";
  if (!found.is_number()) place.expected(field, what, found);
  const double seconds = found.get<double>();
  // Asked as "not inside the range" so that a NaN, for which both comparisons are false, is
  // refused too.
  if (!(seconds >= kShortestPollInterval && seconds <= kLongestPollInterval)) place.expected(field, what, found);
  return seconds;
}

std::string text_of(const Json& found, const Place& place, const std::string& field) {
  if (!found.is_string()) place.expected(field, "a text", found);
  return found.get<std::string>();
}

bool has_control_character(const std::string& text) {
  // The bytes are taken unsigned: where char is signed, the bytes of a UTF-8 letter are negative
  // and would pass for control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é" is C3
// A9: C3 counts, A9 does not, so the result is 1.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Gives the wording of what was expected, for Place::expected to complete with what was found;
// link_problem, by contrast, gives the whole sentence for Place::fail.
std::string tag_problem(const std::string& tag) {
  if (tag.empty() || characters(tag) > kLongestTag || has_control_character(tag))
    return "a text of 1 to 32 characters without control characters";
  return "";
}

// All three numbers are needed once an identity is given; a partial one is refused, not filled
// with zeros.
ScannedIdentity identity_of(const Json& found, const Place& place) {
  if (!found.is_object()) place.expected("identity", "an object", found);
  refuse_unknown_keys(found, kIdentityKeys, place, "identity");
  auto number = [&](const char* key, std::int64_t high) {
    const Json* member = optional_member(found, key);
    if (!member) place.fail(std::string("identity.") + key, "missing");
    return whole_in(*member, 0, high, place, std::string("identity.") + key);
  };
  // A braced list is evaluated from left to right, so with several numbers missing the
  // manufacturer is reported first.
  return {number("manufacturer_id", 0xFFFF), number("device_type", 0xFFFF), number("device_id", 0xFFFFFF)};
}

// Optional keys that are absent leave PlantDevice's defaults in place, so such a device is
// monitored and not marked as not found. Only the entry itself is judged here; clashes with other
// devices need the whole list.
PlantDevice device_of(const Json& entry, const Place& place) {
  if (!entry.is_object()) place.expected("", "an object", entry);
  refuse_unknown_keys(entry, kDeviceKeys, place, "");
  PlantDevice device;
  device.tag = text_of(required_member(entry, "tag", place), place, "tag");
  if (auto problem = tag_problem(device.tag); !problem.empty()) place.expected("tag", problem, entry.at("tag"));
  device.link = text_of(required_member(entry, "link", place), place, "link");
  // refuse_doubles depends on this check: a link that did not parse would have the place "", and
  // unrelated devices would seem to share it.
  if (auto problem = link_problem(device.link); !problem.empty()) place.fail("link", problem);
  device.polling_address =
      static_cast<int>(whole_in(required_member(entry, "polling_address", place), 0, 63, place, "polling_address"));
  if (const Json* area = optional_member(entry, "area")) device.area = text_of(*area, place, "area");
  if (const Json* approved = optional_member(entry, "approved")) {
    device.approved = text_of(*approved, place, "approved");
    if (device.approved.empty()) place.fail("approved", "expected the data set's file name, found an empty text");
  }
  if (const Json* interval = optional_member(entry, "poll_interval"))
    device.poll_interval = interval_of(*interval, place, "poll_interval");
  if (const Json* identity = optional_member(entry, "identity")) device.identity = identity_of(*identity, place);
  if (const Json* monitor = optional_member(entry, "monitor")) {
    if (!monitor->is_boolean()) place.expected("monitor", "true or false", *monitor);
    device.monitor = monitor->get<bool>();
  }
  if (const Json* missing = optional_member(entry, "not_found")) {
    if (!missing->is_boolean()) place.expected("not_found", "true or false", *missing);
    device.not_found = missing->get<bool>();
  }
  return device;
}

// A tag twice, or two devices at one link and polling address: which device would an event name?
void refuse_doubles(const std::vector<PlantDevice>& devices, const std::vector<Json>& entries, const Place& file) {
  // Both maps lead to the index of the first device with that tag or place. emplace leaves an
  // existing entry alone, so the message can name the earlier device while `place` names the later
  // one.
  std::map<std::string, std::size_t> tags;
  std::map<std::pair<std::string, int>, std::size_t> places;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const PlantDevice& device = devices[i];
    const Place place = file.device(i, entries[i]);
    if (auto [it, fresh] = tags.emplace(device.tag, i); !fresh)
      place.fail("tag",
                 "the tag of devices[" + std::to_string(it->second) + "] too; each device needs a tag of its own");
    if (auto [it, fresh] = places.emplace(std::pair(link_place(device.link), device.polling_address), i); !fresh)
      place.fail("polling_address", "devices[" + std::to_string(it->second) + "] is at " + devices[it->second].link +
                                        " polling address " + std::to_string(device.polling_address) +
                                        " already; one device answers at one address of a link");
  }
}

// Whole seconds are written without a fraction: 10.0 becomes 10, while 0.5 stays 0.5. The bound
// keeps the cast within what std::int64_t holds.
Json number_json(double seconds) {
  if (seconds == std::floor(seconds) && std::abs(seconds) < 1e15) return Json(static_cast<std::int64_t>(seconds));
  return Json(seconds);
}

}  // namespace

std::string link_problem(const std::string& link) {
  if (link == "sim" || hart::parse_hart_ip_url(link) || hart::parse_serial_url(link)) return "";
  return "expected sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY, found " + quoted_input(link);
}

// The word in front keeps network places and serial places apart in one map.
std::string link_place(const std::string& link) {
  if (link == "sim") return link;
  if (auto ip = hart::parse_hart_ip_url(link)) return "hart-ip " + ip->host + ":" + std::to_string(ip->port);
  if (auto serial = hart::parse_serial_url(link)) return "serial " + serial->path;
  return "";
}

Plant plant_from_text(const std::string& text, const std::string& file) {
  const Place place(file);
  Json document;
  try {
    document = read_json(text);
  } catch (const JsonInputError& error) {
    place.fail(error.where(), error.where().empty() ? "not a JSON document: " + error.problem() : error.problem());
  }
  // The member lookups below need an object, so this comes before them.
  if (!document.is_object()) place.expected("", "a JSON object", document);
  refuse_unknown_keys(document, kTopKeys, place, "");
  const Json* format = optional_member(document, "format");
  // A missing format is reported as a null found.
  if (!format || *format != kPlantFormat)
    place.expected("format", std::string("\"") + kPlantFormat + "\"", format ? *format : Json());
  const Json* version = optional_member(document, "version");
  if (!version || !version->is_number_integer()) place.expected("version", "1", version ? *version : Json());
  if (*version != kPlantVersion)
    place.fail("version", "version " + version->dump() + " is not one this qirhost reads (it reads version 1)");
  Plant plant;
  if (const Json* interval = optional_member(document, "poll_interval"))
    plant.poll_interval = interval_of(*interval, place, "poll_interval");
  const Json& devices = required_member(document, "devices", place);
  if (!devices.is_array()) place.expected("devices", "a list of devices", devices);
  // The entries are kept beside the devices, index for index, because refuse_doubles takes the
  // tags in its messages from them.
  std::vector<Json> entries(devices.begin(), devices.end());
  for (std::size_t i = 0; i < entries.size(); ++i)
    plant.devices.push_back(device_of(entries[i], place.device(i, entries[i])));
  refuse_doubles(plant.devices, entries, place);
  return plant;
}

Plant read_plant(const std::filesystem::path& file) {
  std::string text;
  try {
    text = read_whole(file, kPlantFileLimit, "plant file");
  } catch (const BadInput& error) {
    // Turned into PlantFileError so that callers meet one type for an unreadable file and for a
    // malformed one.
    throw PlantFileError(error.what());
  }
  return plant_from_text(text, file.string());
}

std::string plant_text(const Plant& plant) {
  const Place place("the plant to be written");
  // Checked before the text is made: a NaN would be dumped as null, which the reader takes for an
  // absent key, and the default of 10 seconds would silently replace it.
  if (!(plant.poll_interval >= kShortestPollInterval && plant.poll_interval <= kLongestPollInterval))
    place.expected("poll_interval", "seconds from 0.1 to 86400", Json(plant.poll_interval));
  Json devices = Json::array();
  for (std::size_t i = 0; i < plant.devices.size(); ++i) {
    const PlantDevice& device = plant.devices[i];
    Json entry = {{"tag", device.tag}, {"link", device.link}, {"polling_address", device.polling_address}};
    if (!device.area.empty()) entry["area"] = device.area;
    if (!device.approved.empty()) entry["approved"] = device.approved;
    if (device.poll_interval) entry["poll_interval"] = number_json(*device.poll_interval);
    if (device.identity)
      entry["identity"] = {{"manufacturer_id", device.identity->manufacturer_id},
                           {"device_type", device.identity->device_type},
                           {"device_id", device.identity->device_id}};
    entry["monitor"] = device.monitor;
    if (device.not_found) entry["not_found"] = true;
    devices.push_back(std::move(entry));
  }
  Json document = {{"format", kPlantFormat},
                   {"version", kPlantVersion},
                   {"poll_interval", number_json(plant.poll_interval)},
                   {"devices", std::move(devices)}};
  std::string text = document.dump(1) + "\n";
  // What is written is read back by the one reader, so that every check of a device holds for both.
  plant_from_text(text, "the plant to be written");
  return text;
}

// The text is complete and checked before write_whole is called, so a refused plant leaves the
// existing file as it was.
void write_plant(const std::filesystem::path& file, const Plant& plant) { write_whole(file, plant_text(plant)); }

std::filesystem::path approved_data_set(const std::filesystem::path& plant_file, const PlantDevice& device) {
  if (device.approved.empty()) return {};
  const std::filesystem::path named(device.approved);
  // With the plant file plants/north.json, the name ft101.json gives plants/ft101.json; an
  // absolute name is taken as it is.
  return named.is_absolute() ? named : plant_file.parent_path() / named;
}

ScannedIdentity scanned_identity(const hart::DeviceIdentity& identity) {
  // A HART 7 reply too short for the manufacturer still names it in its expanded device type's high byte.
  const int type = identity.is_hart7() ? identity.expanded_device_type.value_or(0) : identity.device_type.value_or(0);
  // An expanded type of 0x1A2B with no manufacturer gives 0x1A, that is 26. Before HART 7 a
  // missing manufacturer becomes 0.
  const int manufacturer = identity.manufacturer_id.value_or(identity.is_hart7() ? type >> 8 : 0);
  return {manufacturer, type, identity.device_id};
}

// Without a scanned identity the three numbers stay empty, which keeps "not known" apart from a
// real 0.
DeviceRef device_ref(const PlantDevice& device) {
  DeviceRef ref{device.tag, device.area, device.link, device.polling_address, {}, {}, {}};
  if (device.identity) {
    ref.manufacturer_id = device.identity->manufacturer_id;
    ref.device_type = device.identity->device_type;
    ref.device_id = device.identity->device_id;
  }
  return ref;
}

}  // namespace qirhost::plant
