// qirhost report (--offline FILE | [device options]) [--html OUT] [--lang LANG]: the configuration as an
// engineer files it after commissioning: a connected device's values through the component's printed
// configuration for a device online, or a data set's through the one for a configuration offline, as text
// on standard output or as one printable HTML page.
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/report.h"
#include "tools/qirhost/engine/report_job.h"

namespace qirhost {
namespace {

struct ReportOptions {
  std::string offline;
  std::string html;
  std::string language = kDefaultLanguage;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string audit;  // the audit trail the last calibration is looked up in; empty: the default one
  std::string store;  // --store URL: the PostgreSQL store it is looked up in instead
};

Report offline_report(const HostOptions& globals, const ReportOptions& options) {
  OfflineSession session(globals);
  const DataSet data_set = session.load(options.offline);
  return data_set_report(session, data_set, options.offline, options.language);
}

Report online_report(const HostOptions& globals, const ReportOptions& options) {
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  TerminalProgress progress;
  return device_report(device, options.language, record_location(options.store, options.audit), progress.reporter(),
                       globals.told());
}

int run_report(const HostOptions& globals, const ReportOptions& options) {
  check_language(options.language);
  const bool offline = !options.offline.empty();
  if (offline && device_options_given(options.device, options.pcap, options.delays))
    throw BadInput("--offline reports a data set without a device: no device options with it");
  // A page that cannot be written is known before the device is asked anything.
  if (!options.html.empty()) check_output(options.html);
  const Report report = offline ? offline_report(globals, options) : online_report(globals, options);
  if (options.html.empty()) {
    std::cout << report_text(report) << std::flush;
  } else {
    write_output(options.html, report_html(report));
  }
  return 0;
}

const SubcommandRegistrar report_registrar(
    "report",
    "the configuration as a printable report: a device's values, or a data set's, menu by menu (text or HTML)",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ReportOptions>();
      command
          .add_option("--offline", options->offline, "report a data set FILE instead of a device (no device involved)")
          ->type_name("FILE");
      command
          .add_option("--html", options->html,
                      "write one printable HTML page (A4, help texts included) to OUT instead of text on standard "
                      "output (whole or not at all)")
          ->type_name("OUT");
      add_language_option(command, options->language, "language of labels, values and help texts");
      auto* audit = command.add_option(
          "--audit", options->audit,
          "the audit trail whose last calibration of the device the report names (default as for write)");
      add_store_option(command, options->store, {audit});
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return run_report(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
