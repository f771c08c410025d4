// The plant as the monitor polls it: one schedule for each link (one request at a time on it), with the
// devices to be monitored behind it, each at its interval. Devices marked not found are polled too: a
// device back in its place is news the monitor gives.
#pragma once

#include <string>
#include <vector>

#include "tools/qirhost/engine/plant/plant_file.h"
#include "tools/qirhost/engine/plant/poll_schedule.h"

namespace qirhost::plant {

struct PlantLink {
  std::string link;                  // as the first of its devices names it
  std::vector<std::size_t> devices;  // the devices of the plant, by their number in `schedule`
  LinkSchedule schedule;
};

// Every device due first at `start`; links in the order the plant file first names them.
std::vector<PlantLink> plant_links(const Plant& plant, LinkSchedule::Time start);

}  // namespace qirhost::plant
