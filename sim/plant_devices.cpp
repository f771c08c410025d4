/*
 * Derives a plant device's identity and state from its number, so the same number gives the same
 * settings on each run. make_plant_device() writes them into the simulated device, partly through
 * its setters and partly as the option texts the simulator parses, while plant_tag_of() reads the
 * tag back from the device's own values.
 */
#include "sim/plant_devices.h"

#include <cstdio>

#include "qirhart/text.h"

namespace sim {

std::string plant_tag(int number) {
  char tag[16];
  // Pads to four digits but cuts none off: 7 gives FT-0007, 12345 gives FT-12345. The longest int
  // still fits the 16 bytes with its terminator.
  std::snprintf(tag, sizeof tag, "FT-%04d", number);
  return tag;
}

std::uint32_t plant_device_id(int number) { return 0x100000u + static_cast<std::uint32_t>(number); }

std::string plant_tag_of(Device& device) {
  const Variant tag = device.get(L"tag");
  const auto* text = std::get_if<WText>(&tag);
  if (!text) return "";
  std::string said = qirhart::utf8(*text);
  while (!said.empty() && said.back() == ' ') said.pop_back();
  return said;
}

void make_plant_device(Simulator& simulator, int number, int polling_address) {
  Device& device = simulator.device();
  device.set(L"device_id", static_cast<std::int32_t>(plant_device_id(number)));
  const std::string tag = plant_tag(number);
  device.set(L"tag", WText(tag.begin(), tag.end()));
  device.set(L"polling_address", static_cast<std::int32_t>(polling_address));
  // The factor repeats every 17 devices, the lead does not: device 20 runs 140 s ahead at 0.6 +
  // 0.05 × 3 = 0.75 of the flow.
  device.set_process(Seconds(7.0 * number), 0.6 + 0.05 * (number % 17));
  if (number % 50 == 2) simulator.apply_status("xmtr_specific_status_2=0x20");
  if (number % 50 == 3) simulator.apply_status("xmtr_specific_status_0=0x10");
  // At another polling address Device::update() puts 4 mA ahead of any fixed current.
  if (number == 4 && polling_address == 0) device.fix_current(12.0);
  if (number == 5) device.set(L"customer_code", std::int32_t{1234});
  if (number == 6) {
    // Set as the factory would have configured it: no configuration change to report.
    for (const char* value : {"flow_units=17", "flow_upper_range_value=500", "flow_damping_value=4"})
      simulator.apply_write(value);
    device.reset_configuration_changed();
  }
}

}  // namespace sim
