/*
 * Sorts the monitored devices by the place they reach, giving each place one link entry and
 * schedule.
 */
#include "tools/qirhost/engine/plant/plant_links.h"

#include <map>

namespace qirhost::plant {

std::vector<PlantLink> plant_links(const Plant& plant, LinkSchedule::Time start) {
  std::vector<PlantLink> links;
  std::map<std::string, std::size_t> by_place;  // one schedule for a link in all its forms
  for (std::size_t i = 0; i < plant.devices.size(); ++i) {
    const PlantDevice& device = plant.devices[i];
    if (!device.monitor) continue;
    // links.size() is the index a new entry will get, so it is taken before push_back; a known
    // place keeps its own.
    auto [at, fresh] = by_place.emplace(link_place(device.link), links.size());
    if (fresh) links.push_back(PlantLink{device.link, {}, {}});
    PlantLink& link = links[at->second];
    link.schedule.add(LinkSchedule::Interval(plant.interval_of(device)), start);
    link.devices.push_back(i);
  }
  return links;
}

}  // namespace qirhost::plant
