#include "tools/qirhost/engine/configuration_download.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "hart/value_check.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dataset/comparison.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/dialogue/refusal_words.h"
#include "tools/qirhost/engine/value_relations.h"
#include "tools/qirhost/engine/value_writer.h"

namespace qirhost {
namespace {

// A value the device recalculates after a later write (a relay function that follows the empty-pipe
// setting) is written again, as often as this; a device that keeps changing it back gets it reported.
constexpr int kPasses = 3;

constexpr const wchar_t* kWriteProtect = L"write_protect";

}  // namespace

std::string status_word(DownloadStatus status, const std::string& language) {
  switch (status) {
    case DownloadStatus::kConfirmed: return say(Phrase::kConfirmed, language);
    case DownloadStatus::kUnchanged: return say(Phrase::kUnchanged, language);
    case DownloadStatus::kRefused: return say(Phrase::kRefused, language);
    case DownloadStatus::kSkipped: return say(Phrase::kSkipped, language);
    case DownloadStatus::kUnconfirmed: return say(Phrase::kUnconfirmed, language);
    case DownloadStatus::kUnsent: break;
  }
  return say(Phrase::kUnsent, language);
}

std::string skip_reason_text(SkipReason reason, const std::string& language) {
  switch (reason) {
    case SkipReason::kReadOnly: return say(Phrase::kReadOnlyValue, language);
    case SkipReason::kNotValid: return say(Phrase::kNotValidInDataSet, language);
    case SkipReason::kNotInDataSet: break;
  }
  return say(Phrase::kNotInDataSet, language);
}

struct ConfigurationDownload::Impl {
  Impl(DeviceSession& device, const DataSet& data_set, const DownloadOrder& order, store::Store* trail,
       Options options)
      : device(device),
        data_set(data_set),
        order(order),
        options(std::move(options)),
        access(device),
        display(device),
        shown_in(device.host(), this->options.language),
        shown(device.host(), shown_in),
        relations(device.host()),
        writer(device, access, display, trail, {.source = "download", .reason = this->options.reason}),
        quantities(device.definitions().unit_relations()),
        at_start(device.values()) {
    for (const auto& value : data_set.values) data_set_values.set(value.name, value.value);
    for (const auto& name : order.where_device_takes) if_device_takes.insert(name);
    for (const auto& name : in_configuration_order(order)) {
      auto def = device.definitions().variable(name, device.values());
      auto route = access.write_route(name);
      if (!def || !route) {
        rows[name] = {name, DownloadStatus::kSkipped, data_set_text(name), "no command of the device writes it"};
        continue;
      }
      assignments.push_back({name, hart::as_device_keeps(*def, data_set.find(name)->value), *route});
    }
    groups = group_by_route(assignments);
  }

  // The values written, and after the codes and units those written only where the device takes them:
  // before anything else changes what the device takes (the range switch a second range depends on, the
  // relay function its points depend on), so that the device keeps as much of the data set as it can.
  std::vector<std::wstring> in_configuration_order(const DownloadOrder& order) const {
    std::vector<std::wstring> names = order.written;
    auto first_other = std::find_if(names.begin(), names.end(), [&](const std::wstring& name) {
      return !is_lock_code(name) && !quantities.changes_units(name);
    });
    names.insert(first_other, order.where_device_takes.begin(), order.where_device_takes.end());
    return names;
  }

  // A value not valid under the data set's values goes out only while the device holds it valid and
  // writable.
  bool device_takes_now(const std::wstring& name) {
    if (!if_device_takes.count(name)) return true;
    auto def = device.definitions().variable(name, device.values());
    return def && def->valid && def->writable;
  }

  // The data set's value as shown under the data set's own values (they decide its unit).
  std::string data_set_text(const std::wstring& name) {
    const DataSetValue* value = data_set.find(name);
    if (!value) return "";
    return shown.text(name, value->value, data_set_values);
  }

  std::string held_text(const std::wstring& name) {
    return shown.text(name, device.values().get(name));
  }

  // Whether the device holds the data set's value as far as the host knows: the same quantity, whatever
  // unit each side holds it in (a device that takes the data set's unit converts it to the same number).
  bool held_already(const Assignment& assignment) {
    if (!device.values().contains(assignment.name)) return false;
    auto def = device.definitions().variable(assignment.name, device.values());
    return def && same_quantity_as_stored(*def, quantities, assignment.value, data_set_values,
                                          device.values().get(assignment.name), device.values());
  }

  // The group's values still to be written.
  std::map<std::wstring, host::Variant> wanted(const WriteGroup& group, int pass) {
    std::map<std::wstring, host::Variant> values;
    for (const auto& a : assignments) {
      if (!group.values.count(a.name) || settled.count(a.name)) continue;
      if (!(options.all && pass == 0) && held_already(a)) continue;
      if (!device_takes_now(a.name)) continue;
      values[a.name] = a.value;
    }
    return values;
  }

  // A value outside what this device takes under the values it holds (its own sensor limits, in the unit
  // written before) is not sent.
  void refuse_what_the_device_would(std::map<std::wstring, host::Variant>& values) {
    const hart::ValueStore held = device.values();
    for (const auto& [name, value] : values) device.values().set(name, value);
    std::map<std::wstring, std::string> refusals;
    for (const auto& [name, value] : values) {
      auto def = device.definitions().variable(name, device.values());
      if (!def) continue;
      if (auto why = hart::refusal_of(*def, value, shown.unit(name, device.values())))
        refusals[name] = say(Phrase::kNotSentBecause, options.language, {refusal_text(*why, options.language)});
    }
    device.values() = held;
    for (const auto& [name, why] : refusals) {
      values.erase(name);
      settled.insert(name);
      rows[name] = {name, DownloadStatus::kRefused, data_set_text(name), why};
    }
  }

  // The code entry goes before the customer code where the device is write-protected now (it takes the
  // entry and nothing else) and where its customer code is 0 (an entry with no customer code protects
  // nothing, while a customer code before its entry would protect the device until the entry follows: an
  // interruption between the two would leave it locked). Otherwise the customer code goes first and the
  // entry that matches it after.
  void order_lock_codes() {
    if (order.locks_device || lock_codes_ordered) return;
    lock_codes_ordered = true;
    auto at = [&](const wchar_t* name) {
      return std::find_if(groups.begin(), groups.end(), [&](const WriteGroup& g) { return g.values.count(name) != 0; });
    };
    auto customer = at(kCustomerCode), entry = at(kCodeEntry);
    if (customer == groups.end() || entry == groups.end() || customer > entry) return;
    if (wanted(*customer, 0).empty() || wanted(*entry, 0).empty()) return;
    writer.refresh({kWriteProtect});
    if (!device.values().contains(kCustomerCode)) writer.refresh({kCustomerCode});
    const host::Variant protection = device.values().get(kWriteProtect);
    const host::Variant customer_code = device.values().get(kCustomerCode);
    const bool protected_now = host::is_number(protection) && host::to_double(protection) != 0;
    const bool no_customer_code = host::is_number(customer_code) && host::to_double(customer_code) == 0;
    if (protected_now || no_customer_code) std::iter_swap(customer, entry);
  }

  bool device_protected() {
    const host::Variant protection = device.values().get(kWriteProtect);
    return host::is_number(protection) && host::to_double(protection) != 0;
  }

  bool protected_without_codes() {
    if (holds_lock_codes(data_set)) return false;
    writer.refresh({kWriteProtect});
    return device_protected();
  }

  std::vector<PlannedWrite> plan() {
    order_lock_codes();
    std::vector<std::map<std::wstring, host::Variant>> per_group;
    std::set<std::wstring> planned_names;
    for (const auto& group : groups) {
      per_group.push_back(wanted(group, 0));
      for (const auto& entry : per_group.back()) planned_names.insert(entry.first);
    }
    std::vector<PlannedWrite> planned;
    hart::ValueStore predicted = device.values();  // what the device holds after each planned write
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const auto& values = per_group[i];
      if (values.empty()) continue;
      for (const auto& [name, value] : values) predicted.set(name, value);
      PlannedWrite write{groups[i].route.command, {}, false, {}};
      std::vector<std::wstring> names;
      for (const auto& a : assignments) {
        if (!values.count(a.name)) continue;
        names.push_back(a.name);
        // Units go first, so each value goes out in the data set's unit.
        write.values.emplace_back(a.name, data_set_text(a.name));
        write.last_for_lock =
            write.last_for_lock || (order.locks_device && (a.name == kCodeEntry || a.name == kCustomerCode));
      }
      std::set<std::wstring> converted;
      for (const auto& name : names)
        for (const auto& dependent : quantities.converted_by(name)) converted.insert(dependent);
      for (const auto& name : relations.stale_after(names)) {
        const bool written = std::any_of(assignments.begin(), assignments.end(),
                                         [&](const Assignment& a) { return a.name == name; });
        if (!written || converted.count(name) || planned_names.count(name)) continue;
        // One written only where the device takes it, which the device will not take after this write.
        if (if_device_takes.count(name)) {
          auto def = device.definitions().variable(name, predicted);
          if (!def || !def->valid || !def->writable) continue;
        }
        write.judged_again.push_back(name);
      }
      planned.push_back(std::move(write));
    }
    return planned;
  }

  bool stop() {
    if (options.stop_requested && options.stop_requested()) {
      stopped_because = "interrupted before it was sent";
      return true;
    }
    if (writer.device_silent()) {
      stopped_because = "the device stopped answering before it was sent";
      return true;
    }
    return false;
  }

  void write_pass(int pass, bool& wrote) {
    const std::size_t count = groups.size();
    std::size_t number = 0;
    for (const auto& group : groups) {
      ++number;
      auto values = wanted(group, pass);
      if (values.empty()) continue;
      if (stop()) return;
      refuse_what_the_device_would(values);
      if (values.empty()) continue;
      if (options.progress) {
        std::string names;
        for (const auto& entry : values) names += (names.empty() ? "" : ", ") + qirhart::utf8(entry.first);
        options.progress("writing " + std::to_string(number) + " of " + std::to_string(count) + ": command " +
                         std::to_string(group.route.command) + " (" + names + ")");
      }
      writer.write(WriteGroup{group.route, values});
      wrote = true;
      std::vector<std::wstring> taken;
      for (const auto& entry : values) {
        sent.insert(entry.first);
        const WriteOutcome outcome = writer.results().at(entry.first).outcome;
        if (outcome == WriteOutcome::kNotReadBack)
          taken.push_back(entry.first);
        else
          settled.insert(entry.first);  // refused, or of unknown outcome: not written again
      }
      // What the device recalculated is judged anew before the rest is written.
      if (!taken.empty()) writer.refresh(relations.stale_after(taken));
    }
  }

  std::vector<DownloadRow> run() {
    order_lock_codes();
    writer.note_before(assignments);
    bool wrote = true;
    for (int pass = 0; pass < kPasses && wrote && stopped_because.empty(); ++pass) {
      wrote = false;
      write_pass(pass, wrote);
    }
    for (const auto& a : assignments)
      if (sent.count(a.name)) writer.read_back(a);
    read_everything_again();
    return report();
  }

  // What the device holds at the end, every value of the report and its write protection: a value another
  // master changed meanwhile shows, and so does protection the download left on.
  void read_everything_again() {
    if (writer.device_silent()) return;
    std::vector<std::wstring> names = order.configuration;
    names.push_back(kWriteProtect);
    writer.refresh(names);
    std::vector<std::wstring> written(sent.begin(), sent.end());
    for (const auto& name : relations.stale_after(written)) recalculated.insert(name);
    protected_at_end = device_protected();
  }

  // Held as the data set has it at the start, otherwise now, though the download neither wrote it nor
  // wrote anything the device recalculates it from.
  bool changed_by_another(const Assignment& assignment) {
    if (!at_start.contains(assignment.name) || recalculated.count(assignment.name)) return false;
    if (!device.values().contains(assignment.name)) return false;
    auto def = device.definitions().variable(assignment.name, device.values());
    return def &&
           same_quantity_as_stored(*def, quantities, assignment.value, data_set_values, at_start.get(assignment.name),
                                   at_start) &&
           !same_quantity_as_stored(*def, quantities, assignment.value, data_set_values,
                                    device.values().get(assignment.name), device.values());
  }

  DownloadRow row_of(const Assignment& a) {
    if (auto it = rows.find(a.name); it != rows.end()) return it->second;  // refused before it was sent
    if (if_device_takes.count(a.name)) return row_of_not_valid(a);
    return row_as_written(a);
  }

  // Not valid under the data set's values: skipped unless the device took it; one it refused is no
  // failure, since it means nothing under the data set's values.
  DownloadRow row_of_not_valid(const Assignment& a) {
    const std::string not_valid = skip_reason_text(SkipReason::kNotValid, options.language);
    auto result = writer.results().find(a.name);
    if (result == writer.results().end())
      return {a.name, DownloadStatus::kSkipped, data_set_text(a.name), not_valid};
    const WriteResult& r = result->second;
    if (r.outcome == WriteOutcome::kRefused || r.outcome == WriteOutcome::kNotSent)
      return {a.name, DownloadStatus::kSkipped, data_set_text(a.name), not_valid + "; " + r.detail};
    return row_as_written(a);
  }

  DownloadRow row_as_written(const Assignment& a) {
    auto result = writer.results().find(a.name);
    if (result == writer.results().end()) {
      if (held_already(a)) return {a.name, DownloadStatus::kUnchanged, held_text(a.name), ""};
      if (changed_by_another(a))
        return {a.name, DownloadStatus::kUnconfirmed, held_text(a.name), say(Phrase::kChangedByAnother, options.language)};
      return {a.name, DownloadStatus::kUnsent, data_set_text(a.name),
              stopped_because.empty() ? "not written" : stopped_because};
    }
    const WriteResult& r = result->second;
    const std::string held = r.held.empty() ? data_set_text(a.name) : held_text(a.name);
    switch (r.outcome) {
      case WriteOutcome::kConfirmed: return {a.name, DownloadStatus::kConfirmed, held, ""};
      case WriteOutcome::kRefused: return {a.name, DownloadStatus::kRefused, data_set_text(a.name), r.detail};
      case WriteOutcome::kNotSent: return {a.name, DownloadStatus::kUnsent, data_set_text(a.name), r.detail};
      default: break;
    }
    std::string detail = r.detail;
    if (r.outcome == WriteOutcome::kNotReadBack) detail = "written, but not read back: " + r.detail;
    return {a.name, DownloadStatus::kUnconfirmed, held, detail};
  }

  std::vector<DownloadRow> report() {
    std::map<std::wstring, DownloadRow> by_name = rows;
    for (const auto& skipped : order.skipped)
      by_name[skipped.name] = {skipped.name, DownloadStatus::kSkipped, data_set_text(skipped.name),
                               skip_reason_text(skipped.reason, options.language)};
    for (const auto& a : assignments) by_name[a.name] = row_of(a);
    std::vector<DownloadRow> out;
    for (const auto& name : order.configuration)
      if (auto it = by_name.find(name); it != by_name.end()) out.push_back(it->second);
    return out;
  }

  DeviceSession& device;
  const DataSet& data_set;
  const DownloadOrder& order;
  Options options;
  VariableAccess access;
  ValueDisplay display;  // as the audit trail keeps values: always in English
  qirhart::SessionDefinitions shown_in;
  ValueDisplay shown;    // as the plan and the report show them, in the language asked
  hart::ValueStore data_set_values;
  ValueRelations relations;
  ValueWriter writer;
  hart::Quantities quantities;
  std::vector<Assignment> assignments;
  std::vector<WriteGroup> groups;
  std::map<std::wstring, DownloadRow> rows;  // decided before anything was sent
  std::set<std::wstring> settled;            // not to be written (again)
  std::set<std::wstring> sent;
  std::string stopped_because;
  bool lock_codes_ordered = false;
  hart::ValueStore at_start;             // what the device held before the download
  std::set<std::wstring> recalculated;   // values the device recalculates from what was written
  std::set<std::wstring> if_device_takes;  // written only where the device holds them valid then
  bool protected_at_end = false;
};

ConfigurationDownload::ConfigurationDownload(DeviceSession& device, const DataSet& data_set, const DownloadOrder& order,
                                             store::Store* trail, Options options)
    : impl_(std::make_unique<Impl>(device, data_set, order, trail, std::move(options))) {}

ConfigurationDownload::~ConfigurationDownload() = default;

std::vector<PlannedWrite> ConfigurationDownload::plan() { return impl_->plan(); }
std::vector<DownloadRow> ConfigurationDownload::run() { return impl_->run(); }
bool ConfigurationDownload::protected_without_codes() { return impl_->protected_without_codes(); }
bool ConfigurationDownload::codes_left_alone() const { return !holds_lock_codes(impl_->data_set); }
const std::vector<std::string>& ConfigurationDownload::lost_records() const { return impl_->writer.lost_records(); }
bool ConfigurationDownload::ended_protected() const {
  return impl_->protected_at_end && !(impl_->order.locks_device && impl_->sent.count(kCodeEntry));
}

bool check_device_fits(DeviceSession& device, const DataSet& data_set, const std::string& source, Notices& notices) {
  const hart::DeviceIdentity& identity = device.identity();
  const DataSetDevice& saved = data_set.device;
  if (identity.manufacturer_id.value_or(-1) != saved.manufacturer_id ||
      identity.device_type.value_or(-1) != saved.device_type) {
    throw ForeignDevice(fmt::format(
        "the device on {} is {}; {} is a configuration of manufacturer {} device type {}: nothing was written",
        device.describe(), identity_text(identity, device.definitions(), device.values(), device.language()), source,
        saved.manufacturer_id, saved.device_type));
  }
  if (identity.device_id == saved.device_id) return false;
  notices.notice(fmt::format("warning: {} was read from device id {}; writing it to device id {}", source,
                             saved.device_id, identity.device_id));
  return true;
}

bool download_succeeded(const std::vector<DownloadRow>& rows, const ConfigurationDownload& download) {
  for (const auto& row : rows)
    if (row.status != DownloadStatus::kConfirmed && row.status != DownloadStatus::kUnchanged &&
        row.status != DownloadStatus::kSkipped)
      return false;
  return !download.ended_protected() && download.lost_records().empty();
}

}  // namespace qirhost
