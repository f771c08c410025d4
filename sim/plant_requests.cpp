// The requests of the control interface (sim/plant_control.h): each checked, carried out on the plant's
// devices, and answered, without a socket.
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sim/plant_control.h"
#include "sim/plant_devices.h"

namespace sim {

namespace {

using Json = nlohmann::json;

// What a request names, or a sentence saying what is missing.
struct BadRequest : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

std::string text_field(const Json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end() || !it->is_string()) throw BadRequest(std::string("\"") + name + "\" is missing or no text");
  return it->get<std::string>();
}

// Finds the device or throws, so callers need no null check. A JSON number is looked up by
// position in the plant, a string goes to the plant's own text lookup; a fraction such as 2.0 is
// neither and is refused.
Plant::PlantDevice& device_named(Plant& plant, const Json& request) {
  auto it = request.find("device");
  Plant::PlantDevice* found = nullptr;
  std::string said;
  if (it != request.end() && it->is_number_integer()) {
    const long long number = it->get<long long>();
    // Checked as long long before the cast: 4294967297 would otherwise narrow to 1 and reach the
    // wrong device.
    if (number >= 1 && number <= static_cast<long long>(plant.devices().size()))
      found = plant.find(static_cast<int>(number));
    said = std::to_string(number);
  } else if (it != request.end() && it->is_string()) {
    said = it->get<std::string>();
    found = plant.find(said);
  } else {
    throw BadRequest("\"device\" names no device: give its number or its tag");
  }
  if (!found) {
    throw BadRequest("no device " + said + " in this plant (numbers 1 to " + std::to_string(plant.devices().size()) +
                     ", or a tag)");
  }
  return *found;
}

Json device_entry(Plant& plant, Plant::PlantDevice& entry) {
  Device& device = entry.simulator->device();
  Json fixed = nullptr;
  if (auto current = device.fixed_current()) fixed = *current;
  // Each inner list is a pair that begins with a string, which makes nlohmann build an object and
  // not an array.
  return {{"number", entry.number},
          {"tag", plant_tag_of(device)},
          {"link", plant.links()[entry.link].url},
          {"polling_address", entry.polling_address},
          {"device_id", static_cast<std::int64_t>(host::to_double(device.get(L"device_id")))},
          {"device_status", device.device_status()},
          {"silent", device.absent()},
          {"write_protected", device.write_protected()},
          {"fixed_current", fixed},
          {"replacements", entry.replacements}};
}

// Builds the option text that apply_status() and apply_status_clear() take: bits 32 gives
// "xmtr_specific_status_2=32", bits "0x20" gives "xmtr_specific_status_2=0x20". Only the JSON
// types are checked here, not the range or the byte's name.
std::string status_option(const Json& request) {
  const std::string byte = text_field(request, "byte");
  auto bits = request.find("bits");
  if (bits != request.end() && bits->is_number_integer()) return byte + "=" + std::to_string(bits->get<long long>());
  if (bits != request.end() && bits->is_string()) return byte + "=" + bits->get<std::string>();
  throw BadRequest("\"bits\" is missing: a number of 0 to 255, or \"0x00\" to \"0xFF\"");
}

// A new op needs its name here and its own branch in handle(), ahead of the final else; with the
// name alone it would run reset_configuration_changed.
constexpr const char* kOps[] = {"list",    "set_status",  "clear_status",
                                "write",   "silent",      "back",
                                "replace", "fix_current", "reset_configuration_changed"};

// Carries out one request and returns the answer's content without "ok" or "id", which answer()
// adds. What it cannot accept leaves as an exception.
Json handle(Plant& plant, const Json& request) {
  const std::string op = text_field(request, "op");
  // Comes before the device lookup, so a misspelled op is reported as such even if the device is
  // wrong too.
  if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps)) {
    std::string known;
    for (const char* name : kOps) known += std::string(known.empty() ? "" : ", ") + name;
    throw BadRequest("unknown op \"" + op + "\" (" + known + ")");
  }
  if (op == "list") {
    Json devices = Json::array();
    for (auto& device : plant.devices()) devices.push_back(device_entry(plant, device));
    return {{"devices", devices}};
  }
  Plant::PlantDevice& device = device_named(plant, request);
  Simulator& simulator = *device.simulator;
  if (op == "set_status") {
    simulator.apply_status(status_option(request));
  } else if (op == "clear_status") {
    simulator.apply_status_clear(status_option(request));
  } else if (op == "write") {
    const std::string name = text_field(request, "name");
    auto value = request.find("value");
    if (value == request.end() || !(value->is_number() || value->is_string()))
      throw BadRequest("\"value\" is missing: a number or a text");
    // A text is taken as it stands because dump() would put quotes round it; the number 2.5
    // becomes "flow_damping_value=2.5".
    simulator.apply_write(name + "=" + (value->is_string() ? value->get<std::string>() : value->dump()));
  } else if (op == "silent" || op == "back") {
    simulator.device().set_absent(op == "silent");
  } else if (op == "replace") {
    // Stays empty if the request gives no "device_id"; an explicit null is refused below, as it is
    // no integer.
    std::optional<std::uint32_t> id;
    if (auto given = request.find("device_id"); given != request.end()) {
      // The range is tested as long long before the value narrows to 32 bits. 16777215 is
      // 0xFFFFFF, the most that three bytes hold.
      if (!given->is_number_integer() || given->get<long long>() < 0 || given->get<long long>() > 0xFFFFFF)
        throw BadRequest("\"device_id\" is no device id (0 to 16777215)");
      id = given->get<std::uint32_t>();
      for (auto& other : plant.devices()) {
        // The loop includes the device being replaced, so its present id is refused as well: a
        // replacement must differ from what it replaces.
        if (host::to_double(other.simulator->device().get(L"device_id")) == *id)
          throw BadRequest("device " + std::to_string(other.number) + " has device id " + std::to_string(*id));
      }
    }
    plant.replace(device, id);
  } else if (op == "fix_current") {
    auto level = request.find("milliamperes");
    if (level == request.end()) throw BadRequest("\"milliamperes\" is missing: a current, or null to free the loop");
    // Null is handled before the polling address is looked at, so the loop can be freed on a
    // multidrop device too.
    if (level->is_null()) {
      simulator.device().fix_current(std::nullopt);
    } else if (!level->is_number() || !(level->get<double>() >= 3.8 && level->get<double>() <= 25.0)) {
      throw BadRequest("\"milliamperes\" is no loop current (3.8 to 25 mA, or null)");
    } else if (device.polling_address != 0) {
      // Refused because Device::update() holds 4 mA for a nonzero polling address whatever current
      // is fixed, so the request would seem to succeed and change nothing.
      throw BadRequest("device " + std::to_string(device.number) + " is at polling address " +
                       std::to_string(device.polling_address) + ": its loop current stays at 4 mA");
    } else {
      simulator.device().fix_current(level->get<double>());
    }
  } else {  // reset_configuration_changed
    simulator.device().reset_configuration_changed();
  }
  // Read after the change, so the answer shows the device's new state.
  return {{"device", device_entry(plant, device)}};
}

}  // namespace

// Turns a bad request into an answer with "ok": false, so one faulty line does not throw into the
// code that serves the socket. The two early returns carry no "id", as there is no object to take
// it from.
std::string PlantControl::answer(Plant& plant, const std::string& line) {
  Json request;
  Json reply;
  try {
    request = Json::parse(line);
  } catch (const Json::exception&) {
    return Json{{"ok", false}, {"error", "a request is one JSON object on a line; this is no JSON"}}.dump();
  }
  if (!request.is_object()) return Json{{"ok", false}, {"error", "a request is one JSON object on a line"}}.dump();
  try {
    reply = handle(plant, request);
    reply["ok"] = true;
  } catch (const std::exception& error) {  // std::invalid_argument from the device's checks, too
    reply = {{"ok", false}, {"error", error.what()}};
  }
  // Added after both outcomes, so errors carry it too. It is copied as given, whatever its JSON
  // type, which lets a client match answers to requests.
  if (auto id = request.find("id"); id != request.end()) reply["id"] = *id;
  // Indent -1 keeps the answer on one line, as the protocol needs. The default error handler would
  // throw on invalid UTF-8, and outside the try block; this one substitutes U+FFFD.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);  // a device's text may hold any byte
}

}  // namespace sim
