// qirhost status: is the device healthy? One verdict first, then every status bit that is set, with its
// text, its status classes and the outputs it affects, the header status the component keeps, and the
// write protection. Exit status 3 for a failure, so that a script can watch a device.
#include <fmt/format.h>

#include <iostream>

#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/device_health.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/read_plan.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {
namespace {

// Given for Verdict::kFailure alone. Every other verdict ends with 0, so a script that cares about
// those has to read the output.
constexpr int kExitDeviceFailure = 3;

struct StatusOptions {
  bool json = false;
  std::string language = "en";
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

// A bit 0x10 with the text T and the classes A and B starts as "0x10 T [A, B]"; without classes
// the brackets are left out. The output states are appended with no separator of their own, so any
// spacing before them has to come from the phrase.
std::string bit_line(const StatusBitShown& bit, const std::string& language) {
  std::string line = fmt::format("0x{:02X} {}", bit.bit, bit.text);
  if (!bit.classes.empty()) line += " [" + fmt::format("{}", fmt::join(bit.classes, ", ")) + "]";
  for (const auto& o : bit.outputs)
    line += say(Phrase::kOutputState, language,
                {output_kind_text(o.kind, language), say(o.manual ? Phrase::kManual : Phrase::kAutomatic, language),
                 say(o.bad ? Phrase::kBad : Phrase::kGood, language)});
  return line;
}

int show_status(const HostOptions& globals, const StatusOptions& options) {
  check_language(options.language);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  VariableAccess access(device);
  // Has to come before device_health and the two display.text calls below, which work on the
  // values the session holds. A DeviceRefusal is not caught here, unlike in show: it leaves before
  // anything is printed, so no verdict appears for a status that was not read.
  read_status(device, access);
  const DeviceHealth health = device_health(device.host(), options.language);
  qirhart::SessionDefinitions shown_in(device.host(), options.language);
  ValueDisplay display(device.host(), shown_in);
  const std::string header = display.text(L"header_status", device.values().get(L"header_status"));
  const std::string protection = display.text(L"write_protect", device.values().get(L"write_protect"));

  if (options.json) {
    std::cout << status_display_json(device, options.language).dump(1) << "\n";
  } else {
    std::cout << "Status: " << verdict_text(health.verdict, options.language) << "\n";
    for (const auto& byte : health.bytes) {
      // A byte without a value is left out rather than printed as 0x00, which would read as "no
      // bit set".
      if (!byte.value) continue;
      // By its label in the language, with the name a script or `describe` takes.
      const std::string label = display.show(qirhart::wide(byte.variable)).label;
      // A variable without a label is shown by its name alone, so the line never starts with empty
      // text before the brackets.
      const std::string named = label.empty() ? byte.variable : label + " (" + byte.variable + ")";
      // Pads the name to 40 columns so that the values line up; a longer name is not cut and
      // pushes its value to the right.
      std::cout << fmt::format("  {:<40} 0x{:02X}\n", named, *byte.value);
      for (const auto& bit : byte.set_bits) std::cout << "    " << bit_line(bit, options.language) << "\n";
    }
    std::cout << say(Phrase::kHeaderStatus, options.language, {header}) << "\n"
              << say(Phrase::kWriteProtection, options.language, {protection}) << "\n";
  }
  // Applies to --json as well: the verdict is worked out before the output form is chosen.
  return health.verdict == Verdict::kFailure ? kExitDeviceFailure : 0;
}

const SubcommandRegistrar status_registrar(
    "status", "the device's health: a verdict, then each status bit set with its classes (exit 3 for a failure)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<StatusOptions>();
      command.add_flag("--json", options->json, "print the status as one JSON object");
      add_language_option(command, options->language, "language of the status texts");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return show_status(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
