#include "tools/qirhost/engine/plant/plant_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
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

  // A device that answers elsewhere than the file has it (its gateway on another port, another polling
  // address) is the same device by its identity: it keeps what the engineer added and moves.
  std::vector<bool> found_in_place(found.size(), false);
  for (const auto& device : existing.devices)
    if (auto at = answered_at(device); at != answered.end()) found_in_place[at->second] = true;
  std::vector<std::optional<std::size_t>> moved_to(existing.devices.size());
  std::vector<bool> found_moved(found.size(), false);
  for (std::size_t d = 0; d < existing.devices.size(); ++d) {
    const auto& device = existing.devices[d];
    if (!device.identity || answered_at(device) != answered.end()) continue;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found_in_place[i] || found_moved[i] || scanned_identity(found[i].answer.identity) != *device.identity)
        continue;
      moved_to[d] = i;
      found_moved[i] = true;
      break;
    }
  }

  // The tags of devices that stay as they are come first: a device found takes another when its own is theirs.
  std::set<std::string> taken;
  for (std::size_t d = 0; d < existing.devices.size(); ++d)
    if (answered_at(existing.devices[d]) == answered.end() && !moved_to[d]) taken.insert(existing.devices[d].tag);

  std::vector<std::optional<std::size_t>> plant_index_of_found(found.size());
  for (std::size_t d = 0; d < existing.devices.size(); ++d) {
    const auto& device = existing.devices[d];
    PlantDevice kept = device;
    if (auto at = answered_at(device); at != answered.end()) {
      plant_index_of_found[at->second] = scan.plant.devices.size();
    } else if (moved_to[d]) {
      plant_index_of_found[*moved_to[d]] = scan.plant.devices.size();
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
    device.polling_address = found[i].address;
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

namespace {

// A link's devices, asked address after address as a HART line allows: one request at a time.
struct LinkResult {
  LinkScanned scanned;
  std::vector<FoundDevice> found;
  std::exception_ptr refused;  // BadInput: the whole scan stops
};

LinkResult scan_link(const HostOptions& globals, const ScanRequest& request, const std::string& link,
                     const ScanProgress& progress) {
  LinkResult result{{link, 0, ""}, {}, nullptr};
  std::string why;
  try {
    // The simulated device's options are for the simulated device alone.
    DeviceOptions options = link == "sim" ? request.simulated : DeviceOptions{};
    options.device = link;
    DeviceSession device(globals, options, "", {}, Accepted::kNoneYet);
    for (int address = request.addresses.first; address <= request.addresses.last; ++address) {
      if (progress) progress(link, address, request.addresses);
      if (auto answer = probe_address(device, address, globals.language, &why)) {
        result.found.push_back({link, address, std::move(*answer)});
        ++result.scanned.found;
      }
    }
  } catch (const BadInput&) {
    result.refused = std::current_exception();
  } catch (const std::exception& error) {
    why = error.what();
  }
  if (result.scanned.found == 0) result.scanned.failure = why.empty() ? "no answer" : why;
  return result;
}

// The front end's notices, told by one link's thread at a time.
class SerialNotices : public Notices {
 public:
  SerialNotices(Notices& to, std::mutex& lock) : to_(to), lock_(lock) {}
  void notice(const std::string& text) override {
    const std::lock_guard<std::mutex> hold(lock_);
    to_.notice(text);
  }
  void result_line(const std::string& line) override {
    const std::lock_guard<std::mutex> hold(lock_);
    to_.result_line(line);
  }

 private:
  Notices& to_;
  std::mutex& lock_;
};

}  // namespace

PlantScan scan_plant(const HostOptions& globals, const ScanRequest& request, const Plant& existing,
                     const ScanProgress& progress) {
  check_request(request);
  // The links side by side, each on a thread of its own, so that a plant waits out its silent addresses
  // once rather than once a link. Each thread holds a session of the component (some megabytes), so only
  // so many run at once. What each found is merged in the order the links were given.
  std::vector<LinkResult> results(request.links.size());
  std::mutex front_end;  // the progress and the notices are told from every thread, one at a time
  SerialNotices notices(globals.told(), front_end);
  HostOptions each = globals;
  each.notices = &notices;
  const ScanProgress told = [&](const std::string& link, int address, const AddressRange& addresses) {
    const std::lock_guard<std::mutex> hold(front_end);
    if (progress) progress(link, address, addresses);
  };
  std::atomic<std::size_t> next{0};
  auto scan_links = [&] {
    for (std::size_t i = next++; i < request.links.size(); i = next++)
      results[i] = scan_link(each, request, request.links[i], told);
  };
  std::vector<std::thread> threads;
  const std::size_t at_once = std::min(request.links.size(), kLinksScannedAtOnce);
  for (std::size_t n = 1; n < at_once; ++n) threads.emplace_back(scan_links);
  scan_links();
  for (auto& thread : threads) thread.join();

  std::vector<FoundDevice> found;
  std::vector<LinkScanned> links;
  for (auto& result : results) {
    if (result.refused) std::rethrow_exception(result.refused);
    std::move(result.found.begin(), result.found.end(), std::back_inserter(found));
    links.push_back(std::move(result.scanned));
  }
  return merge_scan(existing, found, std::move(links), request.addresses);
}

}  // namespace qirhost::plant
