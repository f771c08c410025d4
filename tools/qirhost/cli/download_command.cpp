// qirhost download FILE [--dry-run] [--all]: writes a saved configuration to a device, typically a
// replacement of the device it was read from. The data set is checked whole before a link opens, the
// device must be of the data set's type, and the report says of each configuration value whether the
// device confirmed it, held it already, refused it, or why it was not written.
#include <fmt/format.h>

#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/audit_options.h"
#include "tools/qirhost/engine/configuration_download.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/value_writer.h"

namespace qirhost {
namespace {

// all and dry_run are independent: together they print the plan for writing every value, without
// sending a write.
struct DownloadOptions {
  std::string file;
  bool dry_run = false;
  bool all = false;
  std::string language = kDefaultLanguage;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  AuditOptions audit;
};

// Prints one line per value and then the totals. The closing remark about the lock needs both
// conditions: the data set's order locks the device, and the code entry was really sent.
void print_report(const std::vector<DownloadRow>& rows, bool locks_device, const std::string& language) {
  bool lock_written = false;
  // Looking up a status that did not occur adds it with 0, so the summary below can ask for each
  // status without a check.
  std::map<DownloadStatus, int> counts;
  for (const auto& row : rows) {
    ++counts[row.status];
    // An unconfirmed code counts as written too, since the device may have taken it. A refused or
    // unsent code does not.
    if (row.name == kCodeEntry)
      lock_written = row.status == DownloadStatus::kConfirmed || row.status == DownloadStatus::kUnconfirmed;
    // The widths are minimums: a name longer than 28 characters pushes the value to the right and
    // is not cut. An empty value leaves padding at the end, which is stripped below.
    std::string line =
        fmt::format("{:<12} {:<28} {}", status_word(row.status, language), qirhart::utf8(row.name), row.value);
    if (!row.detail.empty()) line += "  (" + row.detail + ")";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cout << line << "\n";
  }
  std::string summary;
  // The fixed list sets the order of the summary and keeps zeros in it, as in "3 confirmed, 0
  // unchanged". A status added to DownloadStatus has to be added here as well to be counted in the
  // summary.
  for (auto status : {DownloadStatus::kConfirmed, DownloadStatus::kUnchanged, DownloadStatus::kRefused,
                      DownloadStatus::kSkipped, DownloadStatus::kUnconfirmed, DownloadStatus::kUnsent})
    summary += fmt::format("{}{} {}", summary.empty() ? "" : ", ", counts[status], status_word(status, language));
  std::cout << summary << "\n";
  if (locks_device && lock_written) std::cout << say(Phrase::kLockedLast, language) << "\n";
}

int run_download(const HostOptions& globals, const DownloadOptions& options) {
  check_language(options.language);
  // The whole data set is checked before a link opens: a bad file sends nothing anywhere.
  OfflineSession offline(globals);
  const DataSet data_set = offline.load(options.file);
  const DownloadOrder order = download_order(configuration_menu(offline.host()), data_set, offline.definitions());
  // A trail that cannot be kept stops the download before anything is sent.
  const auto trail = options.dry_run ? nullptr : open_audit(options.audit);

  DeviceSession device(globals, options.device, options.pcap, options.delays);
  check_device_fits(device, data_set, options.file, globals.told());
  TerminalProgress progress;
  upload_configuration(device, progress.reporter());

  Interruption& interruption = Interruption::instance();
  if (!options.dry_run) {
    interruption.arm();
    note_how_writes_stop(interruption);
  }
  ConfigurationDownload download(
      device, data_set, order, trail.get(),
      {options.all, [&] { return interruption.requested(); }, [&](const std::string& line) { progress.show(line); },
       options.language, options.audit.reason});
  if (download.protected_without_codes()) {
    std::cerr << "qirhost: " << say(Phrase::kProtectedWithoutCodes, options.language) << "\n";
    return kExitFailure;
  }
  if (options.dry_run) {
    for (const auto& line :
         plan_lines(planned_download(download, order, options.language), device.describe(), options.language))
      std::cout << line << "\n";
    return 0;
  }
  const std::vector<DownloadRow> rows = download.run();
  progress.show("");
  print_report(rows, order.locks_device, options.language);
  if (download.codes_left_alone()) std::cout << say(Phrase::kCodesLeftAlone, options.language) << "\n";
  // Protection nobody asked for is the last thing the engineer reads.
  if (download.ended_protected()) std::cout << say(Phrase::kEndedProtected, options.language) << "\n";
  // A change the device took stands without its record: never silent.
  for (const auto& lost : download.lost_records()) std::cerr << "qirhost: " << lost << "\n";
  if (interruption.requested()) {
    std::cerr << "qirhost: interrupted: the download stopped after the command on the line; what was written was "
                 "read back\n";
    return interruption.exit_status();
  }
  return download_succeeded(rows, download) ? 0 : kExitFailure;
}

const SubcommandRegistrar download_registrar(
    "download", "write a data set (JSON) to the device: only what differs, read back and reported value by value",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<DownloadOptions>();
      command.add_option("FILE", options->file, "the data set, as upload or offline wrote it")->required();
      command.add_flag("--dry-run", options->dry_run,
                       "read the device and print which commands would write which values, in order; write nothing");
      command.add_flag("--all", options->all, "write every value, also those the device holds already");
      add_language_option(command, options->language, "language of the values and the report's words");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      add_audit_options(command, options->audit);
      return [&globals, options] { return run_download(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
