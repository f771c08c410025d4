// qirhost plant: the plant's device list. `plant scan` makes the plant file from what answers on the links
// (docs/plant.md); the monitor reads it.
#include <filesystem>
#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/plant/plant_scan.h"

namespace qirhost {
namespace {

struct PlantOptions {
  std::vector<std::string> links;
  // The help text of --addresses repeats this default, so the two must change together.
  std::string addresses = "0-15";
  std::string output;
  DeviceOptions simulated;
};

// Only 1 takes the singular: "0 devices", "1 device", "2 devices".
std::string devices_words(std::size_t n) { return std::to_string(n) + (n == 1 ? " device" : " devices"); }

// Everything here goes to standard error, since with `-` standard output carries the plant file's
// text and must hold nothing else.
void tell_summary(const plant::PlantScan& scan, const AddressRange& range, const std::string& output) {
  // A range of 3 to 3 reads " at address 3", one of 0 to 15 " at addresses 0-15".
  const std::string addresses = range.first == range.last
                                    ? " at address " + std::to_string(range.first)
                                    : " at addresses " + std::to_string(range.first) + "-" + std::to_string(range.last);
  for (const auto& link : scan.links) {
    // A link with a failure gets this one line with its reason, in place of a count and a device
    // list.
    if (!link.failure.empty()) {
      std::cerr << "qirhost: " << link.link << ": no device answered" << addresses << " (" << link.failure << ")\n";
      continue;
    }
    std::cerr << "qirhost: " << link.link << ": " << devices_words(link.found) << " answered" << addresses << "\n";
    // The indexes point into scan.plant.devices and cover the devices found on all links, so each
    // link picks out its own.
    for (std::size_t index : scan.found) {
      const plant::PlantDevice& device = scan.plant.devices[index];
      if (device.link != link.link) continue;
      std::cerr << "  " << device.polling_address << ": " << device.tag << ", device id "
                << (device.identity ? std::to_string(device.identity->device_id) : "?")
                << (device.monitor ? ", monitored" : ", another device type, listed only") << "\n";
    }
  }
  for (std::size_t index : scan.not_found_again) {
    const plant::PlantDevice& device = scan.plant.devices[index];
    std::cerr << "qirhost: not found again, kept and marked not_found: " << device.tag << " at " << device.link
              << " polling address " << device.polling_address << "\n";
  }
  std::size_t monitored = 0;
  // Each device adds 0 or 1. The total printed beside it also counts devices that are listed only
  // or not found: of five devices, one of another type and one not found, three are to be
  // monitored.
  for (const auto& device : scan.plant.devices) monitored += device.monitor && !device.not_found;
  std::cerr << "qirhost: " << (is_standard_output(output) ? "the plant" : output) << ": "
            << devices_words(scan.plant.devices.size()) << ", " << monitored << " to be monitored\n";
}

// The addresses, the request, the output and an existing plant file are all dealt with before
// scan_plant runs, so a mistake in any of them ends the command before the scan begins.
int scan(const HostOptions& globals, const PlantOptions& options) {
  plant::ScanRequest request{options.links, parse_polling_addresses(options.addresses), options.simulated};
  plant::check_request(request);
  check_output(options.output);
  plant::Plant existing;
  // With `-`, or when the file does not exist yet, the scan starts from an empty plant.
  if (!is_standard_output(options.output) && std::filesystem::exists(options.output))
    existing = plant::read_plant(options.output);  // what the engineer added there is kept
  TerminalProgress progress;
  // The callback gives progress its text, for example "scanning sim address 3 of 0-15".
  const plant::PlantScan scan = plant::scan_plant(
      globals, request, existing, [&](const std::string& link, int address, const AddressRange& range) {
        progress.show("scanning " + link + " address " + std::to_string(address) + " of " +
                      std::to_string(range.first) + "-" + std::to_string(range.last));
      });
  // Clears the progress text before the plant or the summary is printed, as both may share its
  // terminal.
  progress.show("");
  // Written before the summary, so that the summary speaks of a file already in place; a write
  // that throws leaves it untold.
  write_output(options.output, plant::plant_text(scan.plant));
  tell_summary(scan, request.addresses, options.output);
  // A failed link changes only the exit status: the plant file is written by then, with what the
  // other links gave.
  return scan.link_failed() ? kExitFailure : 0;
}

const SubcommandRegistrar plant_registrar(
    "plant", "the plant's device list: make the plant file from what answers on the links",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      // Shared with the action for the same reason as any parsed options: the parser fills the
      // fields only after this function has returned.
      auto options = std::make_shared<PlantOptions>();
      command.require_subcommand(1);
      CLI::App* scan_command = command.add_subcommand(
          "scan", "list every HART device that answers on the links in a plant file; this device type's are monitored");
      scan_command
          ->add_option("LINK", options->links, "sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY")
          ->required();
      scan_command->add_option("--addresses", options->addresses,
                               "the polling addresses to try on each link, N or N-M (default 0-15)");
      scan_command
          ->add_option(
              "-o,--output", options->output,
              "the plant file, replaced whole; an existing one keeps what was added to the devices found again "
              "(- for standard output)")
          ->type_name("FILE")
          ->required();
      add_simulated_device_options(*scan_command, options->simulated);
      return [&globals, options] { return scan(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
