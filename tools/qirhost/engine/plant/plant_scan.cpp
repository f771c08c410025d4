#include "tools/qirhost/engine/plant/plant_scan.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "tools/qirhost/engine/device_session.h"

namespace qirhost::plant {
namespace {

std::string answered_tag(const FoundDevice& found) {
  std::string tag = found.answer.tag.value_or("");
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  const bool printable = std::all_of(tag.begin(), tag.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
  if (tag.empty() || !printable || tag.size() > 28) return "dev-" + std::to_string(found.answer.identity.device_id);
  return tag;
}

std::string unique_tag(const std::string& wanted, std::set<std::string>& taken) {
  std::string tag = wanted;
  for (int n = 2; taken.contains(tag); ++n) tag = wanted + "-" + std::to_string(n);
  taken.insert(tag);
  return tag;
}

}  // namespace

bool PlantScan::link_failed() const {
  return std::any_of(links.begin(), links.end(), [](const LinkScanned& link) { return !link.failure.empty(); });
}

PlantScan merge_scan(const Plant& existing, const std::vector<FoundDevice>& found, std::vector<LinkScanned> links,
                     const AddressRange& addresses) {
  PlantScan scan;
  scan.links = std::move(links);
  scan.plant.poll_interval = existing.poll_interval;
  // Link and address -> index in `found`; a link as the plant file writes it and as the scan was given it
  // may differ in form (the port left out) and still reach the same devices.
  std::map<std::pair<std::string, int>, std::size_t> answered;
  for (std::size_t i = 0; i < found.size(); ++i)
    answered.emplace(std::pair(link_place(found[i].link), found[i].address), i);
  auto answered_at = [&](const PlantDevice& device) {
    return answered.find({link_place(device.link), device.polling_address});
  };
  std::set<std::string> scanned_places;
  for (const auto& link : scan.links) scanned_places.insert(link_place(link.link));
  auto looked_for = [&](const PlantDevice& device) {
    return scanned_places.contains(link_place(device.link)) && device.polling_address >= addresses.first &&
           device.polling_address <= addresses.last;
  };

  // The tags of devices that stay as they are come first: a device found takes another when its own is theirs.
  std::set<std::string> taken;
  for (const auto& device : existing.devices)
    if (answered_at(device) == answered.end()) taken.insert(device.tag);

  std::vector<std::optional<std::size_t>> plant_index_of_found(found.size());
  for (const auto& device : existing.devices) {
    PlantDevice kept = device;
    if (auto at = answered_at(device); at != answered.end()) {
      plant_index_of_found[at->second] = scan.plant.devices.size();
    } else if (looked_for(device)) {
      kept.not_found = true;
      scan.not_found_again.push_back(scan.plant.devices.size());
    }
    scan.plant.devices.push_back(std::move(kept));
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!plant_index_of_found[i]) {
      PlantDevice fresh;
      fresh.link = found[i].link;
      fresh.polling_address = found[i].address;
      plant_index_of_found[i] = scan.plant.devices.size();
      scan.plant.devices.push_back(std::move(fresh));
    }
    PlantDevice& device = scan.plant.devices[*plant_index_of_found[i]];
    device.link = found[i].link;  // as the engineer gave it this time
    device.tag = unique_tag(answered_tag(found[i]), taken);
    device.identity = scanned_identity(found[i].answer.identity);
    device.monitor = found[i].answer.described;
    device.not_found = false;
    scan.found.push_back(*plant_index_of_found[i]);
  }
  return scan;
}

void check_request(const ScanRequest& request) {
  std::set<std::string> named;
  for (const auto& link : request.links) {
    if (auto problem = link_problem(link); !problem.empty()) throw BadInput("LINK: " + problem);
    if (!named.insert(link_place(link)).second) throw BadInput("LINK: " + link + " reaches a link named before");
  }
  // Options that would change nothing are a mistake the engineer should hear of.
  if (request.simulated.has_sim_options() && !named.contains("sim"))
    throw BadInput("the --sim-* options set up the simulated device, and the link sim is not scanned");
}

PlantScan scan_plant(const HostOptions& globals, const ScanRequest& request, const Plant& existing,
                     const ScanProgress& progress) {
  check_request(request);
  std::vector<FoundDevice> found;
  std::vector<LinkScanned> links;
  for (const auto& link : request.links) {
    LinkScanned scanned{link, 0, ""};
    std::string why;
    try {
      // The simulated device's options are for the simulated device alone.
      DeviceOptions options = link == "sim" ? request.simulated : DeviceOptions{};
      options.device = link;
      DeviceSession device(globals, options, "", {}, Accepted::kNoneYet);
      for (int address = request.addresses.first; address <= request.addresses.last; ++address) {
        if (progress) progress(link, address, request.addresses);
        if (auto answer = probe_address(device, address, globals.language, &why)) {
          found.push_back({link, address, std::move(*answer)});
          ++scanned.found;
        }
      }
    } catch (const BadInput&) {
      throw;
    } catch (const std::exception& error) {
      why = error.what();
    }
    if (scanned.found == 0) scanned.failure = why.empty() ? "no answer" : why;
    links.push_back(std::move(scanned));
  }
  return merge_scan(existing, found, std::move(links), request.addresses);
}

}  // namespace qirhost::plant
