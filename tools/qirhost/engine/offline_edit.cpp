#include "tools/qirhost/engine/offline_edit.h"

#include <algorithm>
#include <set>

#include "hart/quantities.h"
#include "hart/value_check.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/comparison.h"
#include "tools/qirhost/engine/dataset/component_value_check.h"
#include "tools/qirhost/engine/dataset/download_order.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirhost {
namespace {

struct Change {
  std::wstring name;
  host::Variant value;  // as the device keeps it
};

class OfflineEdit {
 public:
  OfflineEdit(const HostOptions& globals, const std::string& file, bool keep_numbers)
      : file_(file),
        keep_numbers_(keep_numbers),
        notices_(globals.told()),
        session_(globals),
        data_set_(session_.load(file)),
        display_(session_.host(), session_.definitions()),
        quantities_(session_.definitions().unit_relations()) {}

  OfflineChanges apply(const std::vector<std::string>& assignments) {
    const std::vector<Change> changes = parse(assignments);
    const std::vector<ValueVerdict> before = judge_values(data_set_, session_.definitions());
    DataSet planned = with(changes);
    check_changes(changes);
    const std::vector<ValueVerdict> after = judge_values(planned, session_.definitions());
    check_others(planned, changes, after);
    report_validity(planned, changes, before, after);
    write_whole(file_, data_set_text(planned));
    OfflineChanges done;
    for (const auto& change : changes) done.changed.push_back(display_.show(change.name));
    done.conversions = conversions_;
    return done;
  }

 private:
  std::vector<Change> parse(const std::vector<std::string>& assignments) {
    std::vector<Change> changes;
    for (const auto& assignment : assignments) {
      const auto equals = assignment.find('=');
      if (equals == std::string::npos || equals == 0) throw BadInput("malformed " + assignment + " (NAME=VALUE)");
      const std::string name = assignment.substr(0, equals);
      const std::wstring wide_name = existing_item(session_.host(), name, host::kVariableRef, kDefaultLanguage);
      const auto given =
          std::find_if(changes.begin(), changes.end(), [&](const Change& c) { return c.name == wide_name; });
      if (given != changes.end())
        throw BadInput(say(Phrase::kGivenTwice, kDefaultLanguage,
                           {qirhart::utf8(wide_name), assignments[given - changes.begin()], assignment}));
      const DataSetValue* held = data_set_.find(wide_name);
      if (!held && !is_lock_code(wide_name)) throw BadInput(file_ + " holds no value of " + name);
      if (held && held->context)
        throw BadInput(name + " is read only: the data set keeps it to judge the other values");
      auto def = session_.definitions().variable(wide_name, session_.values());
      if (!def) throw BadInput("the component does not describe " + name);
      if (!def->writable) throw BadInput(name + " is read only");
      changes.push_back({wide_name, hart::as_device_keeps(*def, typed_value(*def, assignment.substr(equals + 1)))});
      if (!held) add_lock_code(changes.back());
    }
    return changes;
  }

  // A data set made without the lock codes takes them when the engineer sets them: they go first, the
  // customer code before the entry, as the configuration menu orders them.
  void add_lock_code(const Change& change) {
    auto at = data_set_.values.begin();
    if (change.name == kCodeEntry && data_set_.find(kCustomerCode)) ++at;
    data_set_.values.insert(at, DataSetValue{change.name, change.value, "", std::nullopt, false});
    session_.hold(data_set_);
  }

  // The data set with the changes, each value's text and unit as the changed values show them; the session
  // holds it from here on.
  DataSet with(const std::vector<Change>& changes) {
    DataSet planned = data_set_;
    const hart::ValueStore before = values_of(data_set_);
    for (const auto& change : changes) {
      for (auto& value : planned.values)
        if (value.name == change.name) value.value = change.value;
      if (change.name == L"tag") planned.device.tag = qirhart::utf8(std::get<host::WText>(change.value));
    }
    convert_for_units(planned, changes, before);
    session_.hold(planned);
    for (auto& value : planned.values) {
      const Shown shown = display_.show(value.name);
      value.text = shown.value;
      value.unit = shown.unit.empty() ? std::nullopt : std::optional<std::string>(shown.unit);
    }
    return planned;
  }

  // A unit (or the barrel kind) changed offline converts every value given in it, as the device converts
  // what it holds: the quantity stays, its number changes. A value typed on the same command line is
  // meant in the new unit and is not converted. With --keep-numbers the numbers stay and now mean
  // something else, which is said.
  void convert_for_units(DataSet& planned, const std::vector<Change>& changes, const hart::ValueStore& before) {
    const hart::ValueStore after = values_of(planned);
    std::set<std::wstring> affected;
    for (const auto& change : changes)
      if (quantities_.changes_units(change.name))
        for (const auto& name : quantities_.converted_by(change.name)) affected.insert(name);
    for (auto& value : planned.values) {
      if (!affected.count(value.name) || changed(changes, value.name) || !host::is_number(value.value)) continue;
      const auto converted = quantities_.in_units_of(value.name, host::to_double(value.value), before, after);
      if (!converted || *converted == host::to_double(value.value)) continue;
      const std::string was = display_.text(value.name, value.value, before);
      if (!keep_numbers_) value.value = static_cast<double>(static_cast<float>(*converted));
      conversions_.push_back({value.name, was, display_.text(value.name, value.value, after)});
    }
  }

  // A value typed is judged even where it is not valid: what is kept must be a value the variable takes.
  void check_changes(const std::vector<Change>& changes) {
    for (const auto& change : changes) {
      auto def = session_.definitions().variable(change.name, session_.values());
      if (!def) continue;
      if (auto refusal = hart::value_refusal(*def, change.value, display_.unit(change.name, session_.values())))
        throw BadInput("not changed: " + *refusal);
    }
  }

  // A data set holds only values the component accepts: a change that puts another value out of its range
  // is refused, and the engineer changes both on one command line.
  void check_others(const DataSet& planned, const std::vector<Change>& changes,
                    const std::vector<ValueVerdict>& after) {
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (!after[i].refusal || changed(changes, after[i].name)) continue;
      throw BadInput("not changed: " + named(planned.values[i]) + " would be refused: " + *after[i].refusal +
                     " (change it on the same command line)");
    }
  }

  // Validity follows other values (a second range only in dual-range mode): a value that becomes valid or
  // not valid is kept and named, so that nothing changes unseen in what a download would write.
  void report_validity(const DataSet& planned, const std::vector<Change>& changes,
                       const std::vector<ValueVerdict>& before, const std::vector<ValueVerdict>& after) {
    for (std::size_t i = 0; i < after.size(); ++i) {
      const bool typed = changed(changes, after[i].name);
      if (after[i].valid == before[i].valid && !(typed && !after[i].valid)) continue;
      notices_.notice(named(planned.values[i]) +
                      (after[i].valid ? " is now valid: a download writes it"
                                      : (typed ? " is not valid" : " is now not valid") +
                                            std::string(" under the data set's values: kept, never written")));
    }
  }

  static bool changed(const std::vector<Change>& changes, const std::wstring& name) {
    for (const auto& change : changes)
      if (change.name == name) return true;
    return false;
  }

  static std::string named(const DataSetValue& value) {
    return qirhart::utf8(value.name) + " " + value.text + (value.unit ? " " + *value.unit : "");
  }

  std::string file_;
  bool keep_numbers_;
  Notices& notices_;
  OfflineSession session_;
  DataSet data_set_;
  ValueDisplay display_;
  hart::Quantities quantities_;
  std::vector<OfflineConversion> conversions_;
};

}  // namespace

DataSet new_offline_data_set(const HostOptions& globals, bool with_codes) {
  DataSet data_set;
  {
    DeviceSession simulated(globals, DeviceOptions{}, "");
    data_set = upload_configuration(simulated, UploadProgress{});
  }
  data_set.source = "offline";
  if (!with_codes) leave_out_lock_codes(data_set);
  return data_set;
}

OfflineChanges edit_data_set(const HostOptions& globals, const std::string& file,
                             const std::vector<std::string>& assignments, bool keep_numbers) {
  check_writable(file);
  return OfflineEdit(globals, file, keep_numbers).apply(assignments);
}

}  // namespace qirhost
