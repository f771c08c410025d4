// qirhost report (--offline FILE | [device options]) [--html OUT] [--lang LANG]: the configuration as an
// engineer files it after commissioning: a connected device's values through the component's printed
// configuration for a device online, or a data set's through the one for a configuration offline, as text
// on standard output or as one printable HTML page.
#include <iostream>
#include <set>

#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/audit/audit_trail.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/report.h"

namespace qirhost {
namespace {

constexpr const wchar_t* kPrintedOnline = L"menu_Print_Online";
constexpr const wchar_t* kPrintedOffline = L"menu_Print_Offline";
constexpr const wchar_t* kHeaderMenu = L"menu_Header";

struct ReportOptions {
  std::string offline;
  std::string html;
  std::string language = kDefaultLanguage;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  std::string audit;  // the audit trail the last calibration is looked up in; empty: the default one
};

// The device's last calibration as the audit trail lists it. A trail that cannot be read costs the report
// that line, not the report.
std::string last_calibration(const std::string& file, std::int64_t device_id) {
  try {
    audit::Filter filter;
    filter.device_id = device_id;
    const auto calibrations = audit::read_calibrations(
        file.empty() ? audit::default_file() : std::filesystem::path(file), filter, {1, std::nullopt});
    return calibrations.empty() ? "" : audit::calibration_line(calibrations.back());
  } catch (const audit::AuditError& error) {
    std::cerr << "qirhost: no last calibration in the report: " << error.what() << "\n";
    return "";
  }
}

std::string trimmed_tag(const host::Variant& tag) {
  const auto* text = std::get_if<host::WText>(&tag);
  std::string out = text ? qirhart::utf8(*text) : "";
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Report started(qirhart::Session& host, const std::string& language) {
  Report report;
  report.made = utc_timestamp(std::chrono::system_clock::now());
  report.library = qirhart::kComponentLibrary;
  report.version = qirhart::utf8(host.identity().GetLocalVersion());
  report.language = language;
  return report;
}

Report offline_report(const HostOptions& globals, const ReportOptions& options) {
  OfflineSession session(globals);
  const DataSet data_set = session.load(options.offline);
  hart::ValueStore& values = session.values();
  const DataSetDevice& device = data_set.device;
  values.set(L"manufacturer_id", std::int32_t{device.manufacturer_id});
  values.set(L"device_type", std::int32_t{device.device_type});
  values.set(L"device_id", static_cast<std::int32_t>(device.device_id));
  values.set(L"universal_revision", std::int32_t{device.universal_revision});
  values.set(L"transmitter_revision", std::int32_t{device.transmitter_revision});
  values.set(L"software_revision", std::int32_t{device.software_revision});
  std::set<std::wstring> held(ReportMaker::identity_variables().begin(), ReportMaker::identity_variables().end());
  for (const auto& value : data_set.values) held.insert(value.name);
  if (!values.contains(L"tag")) values.set(L"tag", qirhart::wide(device.tag));

  qirhart::SessionDefinitions shown_in(session.host(), options.language);
  // A data set holds a configuration, no measurement: what it does not hold is left out, not shown empty.
  ReportMaker maker(session.host(), shown_in, options.language,
                    [&held](const std::wstring& name) { return held.count(name) > 0; });
  Report report = started(session.host(), options.language);
  report.tag = trimmed_tag(values.get(L"tag"));
  report.source = "data set " + options.offline + " (" + data_set.source + ", created " + data_set.created + ")";
  report.identity = maker.identity();
  report.header = maker.flat(kHeaderMenu);
  report.sections = maker.sections(kPrintedOffline);
  // The offline print names only the identity texts; the configuration the data set holds follows, in
  // the menus a device's report prints it in.
  for (auto& section : maker.sections(kPrintedOnline)) report.sections.push_back(std::move(section));
  return report;
}

// Reads every value the report shows, and what the component needs to decide their validity and units,
// each command once (progress on a terminal, as the upload shows it). Values no command reads (the host's own) are
// shown as the host holds them.
void read_reported(DeviceSession& device) {
  std::vector<std::wstring> shown = ReportMaker::identity_variables();
  for (auto& name : reported_variables(device.host(), {kHeaderMenu, kPrintedOnline})) shown.push_back(std::move(name));
  ValueDisplay display(device);
  std::vector<std::wstring> wanted;
  std::set<std::wstring> listed;
  auto want = [&](const std::wstring& name) {
    auto def = device.definitions().variable(name, device.values());
    if (def && def->readable && listed.insert(name).second) wanted.push_back(name);
  };
  for (const auto& name : shown) {
    want(name);
    if (auto unit = display.unit_to_read(name)) want(*unit);
  }
  TerminalProgress progress;
  read_with_context(device, wanted, progress.reporter(), [](const std::wstring&) {});
}

Report online_report(const HostOptions& globals, const ReportOptions& options) {
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  read_reported(device);
  qirhart::SessionDefinitions shown_in(device.host(), options.language);
  ReportMaker maker(device.host(), shown_in, options.language, {});
  Report report = started(device.host(), options.language);
  report.tag = trimmed_tag(device.values().get(L"tag"));
  report.source = "device on " + device.describe();
  report.calibration = last_calibration(options.audit, device.identity().device_id);
  report.identity = maker.identity();
  report.header = maker.flat(kHeaderMenu);
  report.sections = maker.sections(kPrintedOnline);
  return report;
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
      command.add_option(
          "--audit", options->audit,
          "the audit trail whose last calibration of the device the report names (default as for write)");
      add_device_options(command, options->device);
      add_pcap_option(command, options->pcap);
      add_delay_option(command, options->delays);
      return [&globals, options] { return run_report(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
