/*
 * Uploads a device's configuration over a blocking link, hands it to the record writer when there
 * is one, and compares it with an approved data set when a path is given. The steps run in that
 * order and fail separately: a failed upload ends the check at once, a version that was not kept
 * leaves `version` empty and the comparison still runs, and a comparison that fails leaves its
 * reason in the result. The differences then serve to word a drift event.
 */
#include "tools/qirhost/monitor/configuration_check.h"

#include "qirhart/text.h"
#include "tools/qirhost/engine/configuration_comparison.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/whole_file.h"
#include "tools/qirhost/monitor/record_writer.h"

namespace qirhost::monitor {

namespace {

// A value "4.0" with the unit "mA" reads "4.0 mA"; a side that lacks the value reads "".
std::string side_text(const std::optional<DataSetValue>& value) {
  if (!value) return "";
  return value->unit ? value->text + " " + *value->unit : value->text;
}

void compare(const HostOptions& globals, const std::filesystem::path& approved, const DataSet& uploaded,
             const std::string& language, ConfigurationCheck& check) {
  try {
    // A session of its own: the comparison replaces its values with each side's in turn.
    auto scratch = open_session(globals);
    qirhart::SessionDefinitions definitions(*scratch);
    const DataSet wanted = read_data_set(read_whole(approved, kDataSetSizeLimit, "the data set"), definitions);
    const Comparison comparison = compared_as_shown(*scratch, wanted, uploaded, language);
    for (const auto& difference : comparison.values) {
      check.differences.push_back({{"variable", qirhart::utf8(difference.name)},
                                   {"approved", side_text(difference.a)},
                                   {"device", side_text(difference.b)}});
    }
    // Set last, so that a throw anywhere above leaves it false and the caller does not take an
    // empty list for a match.
    check.compared = true;
  } catch (const std::runtime_error& error) {
    check.compare_failure = approved.string() + ": " + error.what();
  }
}

}  // namespace

ConfigurationCheck check_configuration(const HostOptions& globals, hart::Link& link, const plant::DeviceRef& device,
                                       const std::filesystem::path& approved, RecordWriter* writer,
                                       const std::string& language, const StopSignal& stop) {
  ConfigurationCheck check;
  DataSet uploaded;
  try {
    DeviceOptions options;
    options.device = device.link;
    options.address = device.polling_address;
    options.link = &link;
    // Lives only inside this try block, so the device session has ended before the version is kept
    // and the comparison opens a session of its own.
    DeviceSession session(globals, options, "");
    uploaded = upload_data_set(session, false, {}, &stop);
  } catch (const std::runtime_error& error) {
    check.failure = error.what();
    return check;
  }
  if (writer) {
    store::ConfigurationVersion configuration;
    // The version is filed under the identity the upload read from the device; only the tag comes
    // from the plant's entry.
    configuration.device = audit::Device{uploaded.device.manufacturer_id, uploaded.device.device_type,
                                         uploaded.device.device_id, device.tag};
    configuration.source = "monitor";
    configuration.data_set = data_set_text(uploaded);
    if (auto kept = writer->keep_configuration(std::move(configuration))) check.version = kept->version;
  }
  if (!approved.empty()) compare(globals, approved, uploaded, language, check);
  return check;
}

plant::Event drift_event(const plant::Event& like, const ConfigurationCheck& check) {
  plant::Event event = like;
  // `like` may be a configuration change event, so what belongs to that event alone is reset; its
  // time, device and verdict carry over.
  event.id = 0;
  event.kind = plant::EventKind::kDrift;
  event.previous.clear();
  std::string names;
  for (const auto& value : check.differences)
    names += (names.empty() ? "" : ", ") + value["variable"].get<std::string>();
  const auto count = check.differences.size();
  // Two differences a and b give "TAG: configuration differs from the approved data set in 2
  // values (a, b)".
  event.message = like.device.tag + ": configuration differs from the approved data set in " + std::to_string(count) +
                  (count == 1 ? " value (" : " values (") + names + ")";
  event.details = {{"values", check.differences}};
  return event;
}

}  // namespace qirhost::monitor
