// The plant file: the plant's device list as JSON (docs/plant.md). Each device is named by its tag and found
// at a link and polling address; the engineer adds its area, the data set its configuration should have and
// how often it is polled; a scan adds whose device answered there and whether the monitor watches it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hart/device_identity.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/plant/plant_event.h"

namespace qirhost::plant {

inline constexpr const char* kPlantFormat = "qirhost-plant";
inline constexpr int kPlantVersion = 1;
inline constexpr double kDefaultPollInterval = 10;  // seconds, when the file names no plant-wide interval
// Poll intervals a file may give, in seconds: faster than a tenth of a second no line carries a request and
// its answer; slower than a day a device is hardly watched.
inline constexpr double kShortestPollInterval = 0.1;
inline constexpr double kLongestPollInterval = 86400;

// Who answered command 0 at the device's link and polling address when it was scanned.
struct ScannedIdentity {
  std::int64_t manufacturer_id = 0;
  std::int64_t device_type = 0;  // HART 7: the expanded device type
  std::int64_t device_id = 0;
  bool operator==(const ScannedIdentity&) const = default;
};

// As a plant file keeps a command 0 reply's identity.
ScannedIdentity scanned_identity(const hart::DeviceIdentity& identity);

struct PlantDevice {
  std::string tag;
  std::string link;  // as --device takes it
  int polling_address = 0;
  std::string area;                     // "" when none
  std::string approved;                 // the approved data set as the file names it; "" when none
  std::optional<double> poll_interval;  // seconds; none: the plant's
  std::optional<ScannedIdentity> identity;
  bool monitor = true;     // a device of this device type, which the monitor watches; others are only listed
  bool not_found = false;  // the last scan of its link did not find it there again
  bool operator==(const PlantDevice&) const = default;
};

struct Plant {
  double poll_interval = kDefaultPollInterval;  // seconds, for every device that names none
  std::vector<PlantDevice> devices;
  bool operator==(const Plant&) const = default;

  // The device's interval, or the plant's.
  double interval_of(const PlantDevice& device) const { return device.poll_interval.value_or(poll_interval); }
};

// A plant file the host cannot take. what(): "FILE: devices[2] (tag "FT-101"): polling_address: expected a
// whole number from 0 to 63, found string "x"" (exit status 2, as any malformed file).
class PlantFileError : public BadInput {
 public:
  using BadInput::BadInput;
};

// The plant `file` holds; throws PlantFileError naming the file, the device entry (index and tag) and the
// field and what was expected; a tag twice and two devices at one link and polling address are refused.
Plant read_plant(const std::filesystem::path& file);
// The same from the file's text; `file` names it in the messages.
Plant plant_from_text(const std::string& text, const std::string& file);

// The plant file's text: the same plant, the same bytes. Throws PlantFileError for a plant read_plant would
// refuse, so that no file is written that cannot be read back.
std::string plant_text(const Plant& plant);
// Writes the plant whole or not at all (whole_file.h). Throws PlantFileError as plant_text, BadInput or
// std::runtime_error when the file cannot be written.
void write_plant(const std::filesystem::path& file, const Plant& plant);

// Why `link` is no link a plant's device can have ("" when it is one): sim, hart-ip://HOST:PORT,
// hart-ip+udp://HOST:PORT or serial:/dev/TTY.
std::string link_problem(const std::string& link);

// What a link reaches, for telling whether two devices are at one place: a HART-IP device's host and port
// over TCP or UDP alike (one server answers both on its port, the port 5094 when the link names none), a
// serial line's device file. "" for no link.
std::string link_place(const std::string& link);

// Where the device's approved data set is: the file's name taken relative to the plant file's folder;
// empty when it names none.
std::filesystem::path approved_data_set(const std::filesystem::path& plant_file, const PlantDevice& device);

// The device as events and statuses name it.
DeviceRef device_ref(const PlantDevice& device);

}  // namespace qirhost::plant
