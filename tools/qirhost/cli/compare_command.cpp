// qirhost compare A B [--json]: a saved configuration against another or against the device, as an
// engineer checks a replacement device or what changed since the last visit. A and B are data set files
// or the word `device`; the device is read as `qirhost upload` reads it.
#include <iostream>
#include <set>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/configuration_comparison.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/comparison.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirhost {
namespace {

// The word is compared exactly, so a file that is itself called device can still be named as
// ./device.
constexpr const char* kDeviceSide = "device";
constexpr int kExitDeviceSideUnread = 4;  // compare's own: 1 already means "different"

// a and b hold the arguments as typed. They select where each side comes from and also serve as
// the names of the sides in the report.
struct CompareOptions {
  std::string a;
  std::string b;
  bool json = false;
  std::string language = kDefaultLanguage;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

DataSet data_set_file(const std::string& file, hart::Definitions& definitions) {
  const std::string text = read_whole(file, kDataSetSizeLimit, "the data set");
  try {
    return read_data_set(text, definitions);
  } catch (const DataSetError& error) {
    throw DataSetError(file + ": " + error.what());
  }
}

std::string side_text(const std::optional<DataSetValue>& value, bool with_held_value, const std::string& language) {
  if (!value) return say(Phrase::kNoValue, language);
  std::string text = value->text;
  if (value->unit) text += " " + *value->unit;
  // Two values the display format shows alike: the numbers the device would hold tell them apart.
  if (with_held_value) text += " (" + held_value_json(value->value).dump() + ")";
  return text;
}

// Values valid on neither side mean nothing on either: shown, never counted.
void print_not_in_effect(const Comparison& comparison, const std::string& language) {
  // Without this return an empty section would still print its heading.
  if (comparison.not_in_effect.empty()) return;
  std::cout << "[" << say(Phrase::kNotInEffect, language) << "]\n";
  for (const auto& difference : comparison.not_in_effect)
    std::cout << "  " << difference.label << " (" << qirhart::utf8(difference.name)
              << "): " << side_text(difference.a, false, language) << " | " << side_text(difference.b, false, language)
              << "\n";
}

void print_text(const Comparison& comparison, const CompareOptions& options) {
  const std::string& language = options.language;
  // Differences that are not in effect do not make the comparison unequal, so they are still
  // printed here, after the sentence that there are no differences.
  if (comparison.equal()) {
    std::cout << say(Phrase::kNoDifferences, language, {options.a, options.b}) << "\n";
    print_not_in_effect(comparison, language);
    return;
  }
  std::cout << "A: " << options.a << ", B: " << options.b << "\n";
  if (!comparison.identity.empty()) std::cout << "[" << say(Phrase::kIdentity, language) << "]\n";
  for (const auto& difference : comparison.identity) {
    // Texts are printed bare, since dump() would put them in JSON quotes. Numbers and other kinds
    // keep their JSON form.
    auto shown = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
    std::cout << "  " << difference.label << " (device." << difference.key << "): " << shown(difference.a) << " | "
              << shown(difference.b) << "\n";
  }
  std::string heading;
  for (const auto& difference : comparison.values) {
    // A context value goes under the context heading even if it also has a menu. A value with
    // neither falls under the phrase for values that are not printed.
    const std::string group = difference.context ? say(Phrase::kContextValues, language)
                                                 : difference.menu.value_or(say(Phrase::kNotPrinted, language));
    // A heading appears only when the group changes, so the list must keep values of one group
    // together: Flow, Flow, Output gives two headings, while Flow, Output, Flow would give three.
    if (group != heading) std::cout << "[" << (heading = group) << "]\n";
    // Held values are added only when both sides exist and agree in text and unit; otherwise the
    // line already shows the difference.
    const bool alike = difference.a && difference.b && difference.a->text == difference.b->text &&
                       difference.a->unit == difference.b->unit;
    std::cout << "  " << difference.label << " (" << qirhart::utf8(difference.name)
              << "): " << side_text(difference.a, alike, language) << " | " << side_text(difference.b, alike, language)
              << "\n";
  }
  print_not_in_effect(comparison, language);
  // Identity and value differences are counted together: one of the first and two of the second
  // give 3, whatever the section below the values lists.
  const std::size_t count = comparison.identity.size() + comparison.values.size();
  std::cout << say_count(count, Phrase::kOneDifference, Phrase::kDifferences, language) << "\n";
}

void print_json(const Comparison& comparison, const CompareOptions& options) {
  std::cout << comparison_json(comparison, options.a, options.b).dump(1) << "\n";
}

// Reads the sides that are files, hands over a way to read the device, and prints the result in
// one of two forms. The exit status tells equal, different, device unread and interrupted apart,
// so a script need not read the text.
int run_compare(const HostOptions& globals, const CompareOptions& options) {
  check_language(options.language);
  auto host = open_session(globals);
  qirhart::SessionDefinitions definitions(*host);
  std::optional<DataSet> a, b;
  // Files are read before a device session exists, so a bad file ends the command without opening
  // the link. A side left empty here is the device's.
  if (options.a != kDeviceSide) a = data_set_file(options.a, definitions);
  if (options.b != kDeviceSide) b = data_set_file(options.b, definitions);
  Interruption& interruption = Interruption::instance();
  // This is only passed on, not called here: the session opens if and when the comparison asks for
  // the device. It is local to the call, so it ends as soon as the data set has been read.
  const auto read_device = [&] {
    DeviceSession device(globals, options.device, options.pcap, options.delays);
    // A stop waits for the read on the line, as the upload's does.
    interruption.arm();
    return upload_data_set(device, /*with_codes=*/true, {}, &interruption);
  };
  std::optional<Comparison> comparison;
  try {
    // a and b are moved from here and must not be used afterwards.
    comparison = compare_configurations(*host, std::move(a), std::move(b), read_device, options.language);
  } catch (const DeviceSideUnread& error) {
    // A failed read has its own status, because the failure status used below means that the sides
    // differ.
    std::cerr << "qirhost: the device was not read: " << error.what() << "\n";
    return kExitDeviceSideUnread;
  } catch (const UploadStopped& stopped) {
    std::cerr << "qirhost: interrupted: " << stopped.what() << "\n";
    return interruption.exit_status();
  }
  if (options.json) {
    print_json(*comparison, options);
  } else {
    print_text(*comparison, options);
  }
  // Reached only after a full comparison, so the failure status here means "different" and not
  // "went wrong".
  return comparison->equal() ? 0 : kExitFailure;
}

const SubcommandRegistrar compare_registrar(
    "compare", "compare two configurations: data set files, or one of them the device's (exit 1 when they differ)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      // Shared between the parser, which fills it, and the action, which reads it later.
      auto options = std::make_shared<CompareOptions>();
      command.add_option("A", options->a, "a data set file, or the word device")->required();
      command.add_option("B", options->b, "a data set file, or the word device")->required();
      command.add_flag("--json", options->json, "one JSON document on standard output (docs/dataset.md)");
      add_language_option(command, options->language, "language of labels, values, units and the report's words");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return run_compare(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
