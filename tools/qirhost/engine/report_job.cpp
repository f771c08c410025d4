#include "tools/qirhost/engine/report_job.h"

#include <set>

#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/live_values.h"

namespace qirhost {
namespace {

constexpr const wchar_t* kPrintedOnline = L"menu_Print_Online";
constexpr const wchar_t* kPrintedOffline = L"menu_Print_Offline";

// The device's last calibration as the audit trail lists it. A trail that cannot be read costs the report
// that line, not the report.
std::string last_calibration(const store::Location& audit, std::int64_t device_id, Notices& notices) {
  try {
    audit::Filter filter;
    filter.device_id = device_id;
    const auto calibrations = store::open_store_to_read(audit)->calibrations(filter, {1, std::nullopt});
    return calibrations.empty() ? "" : audit::calibration_line(calibrations.back());
  } catch (const std::runtime_error& error) {  // audit::AuditError, or a store that cannot be reached
    notices.notice(std::string("no last calibration in the report: ") + error.what());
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

// Reads every value the report shows, and what the component needs to decide their validity and units,
// each command once. Values no command reads (the host's own) are shown as the host holds them.
void read_reported(DeviceSession& device, const UploadProgress& progress) {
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
  read_with_context(device, wanted, progress, [](const std::wstring&) {});
}

}  // namespace

void hold_data_set_identity(hart::ValueStore& values, const DataSetDevice& device) {
  values.set(L"manufacturer_id", std::int32_t{device.manufacturer_id});
  values.set(L"device_type", std::int32_t{device.device_type});
  values.set(L"device_id", static_cast<std::int32_t>(device.device_id));
  values.set(L"universal_revision", std::int32_t{device.universal_revision});
  values.set(L"transmitter_revision", std::int32_t{device.transmitter_revision});
  values.set(L"software_revision", std::int32_t{device.software_revision});
  if (!values.contains(L"tag")) values.set(L"tag", qirhart::wide(device.tag));
}

Report data_set_report(OfflineSession& session, const DataSet& data_set, const std::string& file,
                       const std::string& language) {
  hart::ValueStore& values = session.values();
  hold_data_set_identity(values, data_set.device);
  std::set<std::wstring> held(ReportMaker::identity_variables().begin(), ReportMaker::identity_variables().end());
  for (const auto& value : data_set.values) held.insert(value.name);

  qirhart::SessionDefinitions shown_in(session.host(), language);
  // A data set holds a configuration, no measurement: what it does not hold is left out, not shown empty.
  ReportMaker maker(session.host(), shown_in, language,
                    [&held](const std::wstring& name) { return held.count(name) > 0; });
  Report report = started(session.host(), language);
  report.tag = trimmed_tag(values.get(L"tag"));
  report.source = "data set " + file + " (" + data_set.source + ", created " + data_set.created + ")";
  report.identity = maker.identity();
  report.header = maker.flat(kHeaderMenu);
  report.sections = maker.sections(kPrintedOffline);
  // The offline print names only the identity texts; the configuration the data set holds follows, in
  // the menus a device's report prints it in.
  for (auto& section : maker.sections(kPrintedOnline)) report.sections.push_back(std::move(section));
  return report;
}

Report device_report(DeviceSession& device, const std::string& language, const store::Location& audit,
                     const UploadProgress& progress, Notices& notices) {
  read_reported(device, progress);
  qirhart::SessionDefinitions shown_in(device.host(), language);
  ReportMaker maker(device.host(), shown_in, language, {});
  Report report = started(device.host(), language);
  report.tag = trimmed_tag(device.values().get(L"tag"));
  report.source = "device on " + device.describe();
  report.calibration = last_calibration(audit, device.identity().device_id, notices);
  report.identity = maker.identity();
  report.header = maker.flat(kHeaderMenu);
  report.sections = maker.sections(kPrintedOnline);
  return report;
}

}  // namespace qirhost
