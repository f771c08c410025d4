/*
 * Builds a data set from what the device answers, or throws. ConfigurationUpload takes the
 * readable variables of the upload menu, has PlannedReading fetch them with their context, and
 * only then shapes the data set. The session's value store is the shared state: planning looks
 * there for what is missing, and the data set is filled from it, so reading has to come first. The
 * same reading also serves callers that bring their own list of wanted names.
 */
#include "tools/qirhost/engine/configuration_upload.h"

#include <algorithm>
#include <set>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dataset/download_order.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"

namespace qirhost {
namespace {

const wchar_t* const kConfigurationMenu = L"upload_variables";

// Keeps the menu's order, which becomes the order of the configuration values in the data set. A
// name without a definition is left out like an unreadable one.
std::vector<std::wstring> configuration_variables(DeviceSession& device) {
  std::vector<std::wstring> names;
  for (const auto& name : configuration_menu(device.host())) {
    // A value the device does not let a host read (an access code) is entered, never uploaded.
    auto def = device.definitions().variable(name, device.values());
    if (def && def->readable) names.push_back(name);
  }
  return names;
}

bool listed(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Reads the wanted values and their context by read plans, in rounds.
class PlannedReading {
 public:
  PlannedReading(DeviceSession& device, const UploadProgress& progress)
      : device_(device), access_(device), progress_(progress) {}

  // Each round computes the wanted values anew, because values just read can make the component
  // ask for others. Say A is wanted: round one finds that A asks for M and reads both; with M
  // known, A asks for N, which round two reads; round three finds nothing missing and ends.
  std::vector<std::wstring> run(const std::vector<std::wstring>& wanted, const UnreadableValue& unreadable) {
    // Names already put into a plan, whether or not their value arrived. Without this, a name no
    // read can deliver would be missing again in every round and the loop would not end.
    std::set<std::wstring> tried;
    for (;;) {
      learn_context(wanted);
      std::vector<std::wstring> missing;
      const std::vector<std::wstring>* lists[] = {&wanted, &context_};
      for (const auto* names : lists)
        for (const auto& name : *names)
          if (!device_.values().contains(name) && tried.insert(name).second) missing.push_back(name);
      if (missing.empty()) break;
      ReadPlan plan = plan_reads(device_.definitions(), device_.values(), missing);
      // Context names that cannot be read are passed over silently; only wanted ones are reported,
      // and before this round's reads go out, so a callback that throws prevents them.
      for (const auto& name : plan.unreadable)
        if (listed(wanted, name) && unreadable) unreadable(name);
      // The total grows with each round: three reads and then two more show as 3 of 3 followed by
      // 4 of 5.
      planned_ += static_cast<int>(plan.reads.size());
      for (const auto& read : plan.reads) send(read);
    }
    return context_;
  }

 private:
  // The values the component asks for, and does not find, while it decides the wanted values'
  // attributes and validity.
  void learn_context(const std::vector<std::wstring>& wanted) {
    // A reference to the session's own list, cleared first so that names asked for by earlier
    // computations do not count as context here.
    auto& asked = device_.host().context()->asked_missing;
    asked.clear();
    // Computed only for its side effect of filling the list; the result is dropped.
    for (const auto& name : wanted) device_.host().compute(name);
    for (const auto& name : asked)
      if (!listed(wanted, name) && !listed(context_, name)) context_.push_back(name);
  }

  void send(const PlannedRead& read) {
    // Comes before the read is sent, so a callback that throws keeps this read from going out.
    if (progress_) progress_(++sent_, planned_, read);
    try {
      hart::Exchange ex = access_.send(Route{read.command, read.index_variable, read.index});
      // A nonzero code that arrives here as an ordinary answer is only noted and the reading goes
      // on. A refusal comes as an exception and ends it.
      if (int code = ex.outcome.response_code; code != 0) {
        const std::string text = access_.response_text(read.command, code);
        device_.notices().notice("command " + std::to_string(read.command) + " answered " + std::to_string(code) +
                                 (text.empty() ? "" : " \"" + text + "\""));
      }
    } catch (const DeviceRefusal& refusal) {
      std::string names;
      for (const auto& name : read.wanted) names += (names.empty() ? "" : ", ") + qirhart::utf8(name);
      // Turned into the failure type that callers handle, naming the values this read was meant to
      // bring.
      throw UploadFailure(names + " not read: " + refusal.what() + "; nothing was written");
    }
  }

  DeviceSession& device_;
  VariableAccess access_;
  // Only a reference: the caller's function must outlive this object, which holds because the
  // object lives for a single call.
  const UploadProgress& progress_;
  std::vector<std::wstring> context_;
  int planned_ = 0;
  int sent_ = 0;
};

class ConfigurationUpload {
 public:
  ConfigurationUpload(DeviceSession& device, const UploadProgress& progress)
      : device_(device), display_(device), progress_(progress) {}

  DataSet run() {
    configuration_ = configuration_variables(device_);
    // A configuration variable that no command reads ends the upload here, while the same reading
    // lets its other callers decide.
    context_ = PlannedReading(device_, progress_).run(configuration_, [](const std::wstring& name) {
      throw UploadFailure("no command of the device reads " + qirhart::utf8(name));
    });
    return data_set();
  }

 private:
  DataSetValue value(const std::wstring& name, bool context) {
    const Shown shown = display_.show(name);
    DataSetValue value{name, device_.values().get(name), shown.value, std::nullopt, context};
    // An absent unit stays without a value instead of becoming an empty text.
    if (!shown.unit.empty()) value.unit = shown.unit;
    return value;
  }

  DataSet data_set() {
    DataSet data_set;
    data_set.created = utc_timestamp(std::chrono::system_clock::now());
    data_set.source = "device";
    data_set.component_library = qirhart::kComponentLibrary;
    data_set.component_version = qirhart::utf8(device_.host().identity().GetLocalVersion());
    const hart::DeviceIdentity& identity = device_.identity();
    DataSetDevice& out = data_set.device;
    // Identity parts the device did not give are written as 0.
    out.manufacturer_id = identity.manufacturer_id.value_or(0);
    out.device_type = identity.device_type.value_or(0);
    out.device_id = identity.device_id;
    // The tag comes from the value store, not from the identity, and stays empty when the store
    // holds no text for it.
    const host::Variant tag = device_.values().get(L"tag");
    if (const auto* text = std::get_if<host::WText>(&tag)) out.tag = qirhart::utf8(*text);
    out.universal_revision = identity.universal_revision;
    out.transmitter_revision = identity.device_revision;
    out.software_revision = identity.software_revision;
    for (const auto& name : configuration_) data_set.values.push_back(value(name, false));
    // Context values no command reads (the host's own values) are not the device's.
    for (const auto& name : context_)
      if (device_.values().contains(name)) data_set.values.push_back(value(name, true));
    return data_set;
  }

  DeviceSession& device_;
  ValueDisplay display_;
  const UploadProgress& progress_;
  std::vector<std::wstring> configuration_;
  std::vector<std::wstring> context_;
};

}  // namespace

std::vector<std::wstring> configuration_menu(qirhart::Session& host) {
  auto menu = qirhart::computed_state<qirhart::MenuState>(host, kConfigurationMenu, host::kMenuRef);
  if (!menu) throw UploadFailure("the component has no menu " + qirhart::utf8(kConfigurationMenu));
  std::vector<std::wstring> names;
  // Entries that are not references to a named variable are skipped. Readability is not looked at
  // here; the upload filters for that itself.
  for (const auto& entry : menu->items)
    if (entry.ref && entry.ref->name && entry.ref->kind == host::kVariableRef) names.push_back(*entry.ref->name);
  return names;
}

DataSet upload_configuration(DeviceSession& device, const UploadProgress& progress) {
  return ConfigurationUpload(device, progress).run();
}

std::vector<std::wstring> read_with_context(DeviceSession& device, const std::vector<std::wstring>& wanted,
                                            const UploadProgress& progress, const UnreadableValue& unreadable) {
  return PlannedReading(device, progress).run(wanted, unreadable);
}

std::string read_progress_line(int number, int planned, const PlannedRead& read) {
  std::string names;
  for (const auto& name : read.wanted) names += (names.empty() ? "" : ", ") + qirhart::utf8(name);
  return "reading " + std::to_string(number) + " of " + std::to_string(planned) + ": command " +
         std::to_string(read.command) + " (" + names + ")";
}

DataSet upload_data_set(DeviceSession& device, bool with_codes, const UploadProgress& progress,
                        const StopSignal* stop) {
  // The stop is looked at before the caller's progress is told, so a read that will not happen is
  // not announced. Throwing from the progress call is what stops the reading, since it runs ahead
  // of each send.
  const auto stoppable = [&](int number, int planned, const PlannedRead& read) {
    if (stop && stop->requested())
      throw UploadStopped("the upload stopped before " + read_progress_line(number, planned, read));
    if (progress) progress(number, planned, read);
  };
  DataSet data_set = upload_configuration(device, stoppable);
  // The codes are read with the rest and taken out only afterwards.
  if (!with_codes) leave_out_lock_codes(data_set);
  return data_set;
}

}  // namespace qirhost
