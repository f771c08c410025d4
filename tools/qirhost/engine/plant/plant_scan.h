// `qirhost plant scan`: the plant file made from what answers on the links. Every HART device that answers
// at a polling address is listed with its identity and tag; only the devices of the type this component
// describes are marked to be monitored. Scanned onto an existing plant, what the engineer added to a device
// found again at the same link and address (area, approved data set, interval) is kept; a device not found
// again where it was looked for is kept and marked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/address_probe.h"
#include "tools/qirhost/engine/device_options.h"
#include "tools/qirhost/engine/plant/plant_file.h"
#include "tools/qirhost/engine/polling_addresses.h"

namespace qirhost::plant {

struct ScanRequest {
  std::vector<std::string> links;  // as --device takes them
  AddressRange addresses;
  DeviceOptions simulated;  // the simulated device's options, for the link "sim"
};

struct FoundDevice {
  std::string link;
  int address = 0;
  AddressAnswer answer;
};

struct LinkScanned {
  std::string link;
  int found = 0;
  std::string failure;  // why no device answered on it (the link failed); "" when one did
};

struct PlantScan {
  Plant plant;
  std::vector<LinkScanned> links;
  std::vector<std::size_t> found;            // the devices of `plant` found, in the order they answered
  std::vector<std::size_t> not_found_again;  // the devices of `plant` looked for and not found
  bool link_failed() const;
};

// Told before each address is asked, for progress.
using ScanProgress = std::function<void(const std::string& link, int address, const AddressRange& addresses)>;

// Throws BadInput for a link of no known form, a link named twice, or the simulated device's options
// without the link sim.
void check_request(const ScanRequest& request);

// Scans every link of the request onto `existing` (an empty plant for a new file). Throws as check_request
// before anything is sent; a link that cannot be opened or
// where no device answers is a failed link of the result.
PlantScan scan_plant(const HostOptions& globals, const ScanRequest& request, const Plant& existing,
                     const ScanProgress& progress = {});

// The plant after a scan of `links` at `addresses` found `found`: the part of scan_plant that sends nothing.
// A device found gets the tag it answered (a tag another device has already gets "-2", "-3"; a device
// without a tag is named "dev-" and its device id).
PlantScan merge_scan(const Plant& existing, const std::vector<FoundDevice>& found, std::vector<LinkScanned> links,
                     const AddressRange& addresses);

}  // namespace qirhost::plant
