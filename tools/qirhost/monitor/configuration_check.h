// What the monitor does when a device says its configuration changed: the configuration uploaded as the
// engine's upload job reads it (a data set, without lock codes), kept as the device's next configuration
// version, and compared with the approved data set the plant file names. Blocking: it runs on a worker
// thread, over a blocking link that shares the device's line with the polls.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hart/link.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/plant/plant_event.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost::monitor {

class RecordWriter;

struct ConfigurationCheck {
  std::string failure;          // why nothing was uploaded ("" when the upload succeeded)
  std::optional<int> version;   // the version the store keeps it as; none without a store or when it refused
  bool compared = false;        // an approved data set was named and read
  std::string compare_failure;  // why the approved data set could not be compared ("" when it was)
  nlohmann::json differences = nlohmann::json::array();  // [{"variable", "approved", "device"}...]
};

// Uploads the configuration of `device` (at its polling address, through `link`), keeps it through
// `writer` (when given, source "monitor") and compares it with `approved` (when not empty). Answers what
// came of it; never throws for the device's, the store's or the data set's failures.
ConfigurationCheck check_configuration(const HostOptions& globals, hart::Link& link, const plant::DeviceRef& device,
                                       const std::filesystem::path& approved, RecordWriter* writer,
                                       const std::string& language, const StopSignal& stop);

// The events a check gives: the configuration change (with the version kept, when one was), held back
// until the upload ended, and a drift event where values differ from the approved data set.
plant::Event drift_event(const plant::Event& like, const ConfigurationCheck& check);

}  // namespace qirhost::monitor
