// What the workbench changes or keeps: writes (the same checked, ordered, read-back and audited path as
// `qirhost write`), data sets (upload, compare, download as the commands do), and what the audit trail and
// the history hold.
#include <fmt/format.h>

#include "hart/value_check.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_listing.h"
#include "tools/qirhost/engine/audit/audit_time.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/configuration_comparison.h"
#include "tools/qirhost/engine/configuration_download.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/download_order.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/dialogue/refusal_words.h"
#include "tools/qirhost/engine/history/sample_csv.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/json/json_input.h"
#include "tools/qirhost/engine/live_values.h"
#include "tools/qirhost/engine/store/store_location.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/value_relations.h"
#include "tools/qirhost/engine/write_job.h"
#include "tools/qirhost/web/live_feed.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {
namespace {

using qirhart::utf8;

// Turns the request's name-to-value object into the list the write paths work on. An empty object
// is refused here with 400, so callers start with at least one value.
std::vector<TypedValue> typed_values(const Json& values) {
  if (!values.is_object() || values.empty())
    throw RequestError(400, "\"values\" must be an object of NAME: TEXT pairs, at least one");
  std::vector<TypedValue> typed;
  for (const auto& [name, value] : values.items()) {
    if (value.is_string()) {
      typed.push_back({name, value.get<std::string>()});
    } else if (value.is_number() || value.is_boolean()) {
      // Numbers and booleans become their JSON text, so 4.5 arrives as "4.5" and true as "true",
      // and one text parser serves them and typed strings alike. Null, arrays and nested objects
      // are refused below.
      typed.push_back({name, value.dump()});
    } else {
      throw RequestError(400, "the value of " + name + " must be a text or a number");
    }
  }
  return typed;
}

// A data set sent by the page: the file's JSON, checked whole against the component.
DataSet data_set_of(const Json& file, hart::Definitions& definitions) {
  if (!file.is_object()) throw RequestError(400, "\"data_set\" must be a data set file's JSON object");
  try {
    // The reader takes a file's text, so the parsed JSON is written out again for it. Its
    // DataSetError becomes a 400, since the fault lies in what the page sent.
    return read_data_set(file.dump(), definitions);
  } catch (const DataSetError& error) {
    throw RequestError(400, std::string("not a data set of this device: ") + error.what());
  }
}

// Parses one bound of the history's time span; `what` is the parameter's name, used in the
// message. An empty text must be sorted out by the caller, as history() does, because there it
// means no bound.
history::Time time_of(const std::string& text, const char* what) {
  auto time = history::time_bound(text);
  if (!time)
    throw RequestError(400,
                       std::string(what) + " must be YYYY-MM-DD or a UTC time YYYY-MM-DDTHH:MM[:SS][Z], not " + text);
  return *time;
}

}  // namespace

// Checks the shape of the request, then hands it to the offline or the online path. Both take the
// device lock themselves, so it must not be held here: std::mutex cannot be taken twice by one
// thread.
Json Workbench::write(const Json& request) {
  if (!request.is_object() || !request.contains("values"))
    throw RequestError(400, "the body must be {\"values\": {NAME: TEXT, ...}}");
  const bool dry_run = flag_member(request, "dry_run").value_or(false);
  const std::string language = text_member(request, "lang").value_or("en");
  check_requested_language(language);
  // Offline, "confirm" and "reason" are not even looked at: nothing reaches a device, and the
  // values are only held for the data set.
  if (!device_) return write_offline(request["values"], dry_run, language);
  return write_online(request["values"], flag_member(request, "confirm").value_or(false), reason_of(request), dry_run,
                      language);
}

// A reason that is absent, null or empty falls back to the workbench's own. Anything else that is
// not a text is a 400, and a given text has to pass the trail's check before it is used.
std::string Workbench::reason_of(const Json& request) const {
  const auto given = request.find("reason");
  if (given == request.end() || given->is_null()) return options_.audit.reason;
  if (!given->is_string()) throw RequestError(400, "\"reason\" must be a text");
  const std::string reason = given->get<std::string>();
  if (auto refusal = record_text_refusal("\"reason\"", reason)) throw RequestError(400, *refusal);
  return reason.empty() ? options_.audit.reason : reason;
}

// The order matters: names, host settings and the whole job are checked first, then a dry run
// leaves with its plan, then a missing confirmation stops the request, and only after that is
// anything written. The lock is held from the name check to the last result, so no other request
// comes between check and write.
Json Workbench::write_online(const Json& values, bool confirm, const std::string& reason, bool dry_run,
                             const std::string& language) {
  auto typed = typed_values(values);
  auto lock = hold_device();
  // Goes over all the names before any value is looked at, so one misspelt name turns the whole
  // request down with 404.
  for (const auto& value : typed) known_variable(value.name);
  // The host's own settings (how often it refreshes) are checked with the rest and kept, never sent.
  const auto settings = host_settings(typed);
  // host_settings() has taken its own entries out of the list. When nothing is left for the
  // device, no write job is made and the answer is built from the kept settings alone, in the same
  // shape as a full write's.
  if (typed.empty()) {
    if (dry_run) return write_plan({}, {}, language);
    return {{"results", keep_host_settings(settings)},
            {"refreshed", Json::array()},
            {"warnings", Json::array()},
            {"unrecorded", Json::array()}};
  }
  WriteJob job(*device_, {.trail = trail_.get(), .source = "ui", .reason = reason, .language = language});
  try {
    // The whole list is checked before the first value is sent. A refusal by the host is 422, text
    // that cannot be read is 400, and a refusal by the device is 502, so the page can tell whose
    // objection it was.
    job.check(typed);
  } catch (const WriteRefused& refused) {
    // Refused by the host before anything went out, in the words the command line's download uses for it.
    throw RequestError(422, refused.what(),
                       {{"name", utf8(refused.refusal.name)},
                        {"said", say(Phrase::kNotSentBecause, language, {refused.refusal.reason})}});
  } catch (const BadInput& error) {
    throw RequestError(400, error.what(), {{"said", say(Phrase::kNotSentBecause, language, {error.what()})}});
  } catch (const DeviceRefusal& refusal) {
    throw RequestError(502, refusal.what());
  }
  // Comes before the confirmation test below, so a plan can be asked for without "confirm".
  if (dry_run) return write_plan(job.assignments(), job.warnings(), language);
  // A change that needs the engineer's consent is answered with 409 and "confirm": true in the
  // details. Nothing has been written yet, so the page can ask and then send the same request
  // again with the flag set.
  if (auto change = job.reaching(); change && !confirm)
    throw RequestError(409, change->message + ": send it again with \"confirm\": true", {{"confirm", true}});

  Json warnings = Json::array();
  for (const auto& warning : job.warnings()) warnings.push_back(warning);
  const WriteJob::Result written = job.write({.stop = &stopping_, .refresh_recalculated = true});

  Json results = Json::array();
  Json changed = Json::array();
  for (const auto& [name, result] : written.values) {
    Json one{{"name", utf8(name)},
             {"outcome", outcome_word(result.outcome)},
             {"held", result.held},
             {"detail", result.detail}};
    // Whose refusal it was: the device's, or the host's before it sent anything.
    if (result.outcome == WriteOutcome::kRefused)
      one["said"] = say(Phrase::kRefusedByDevice, language, {result.detail});
    else if (result.outcome == WriteOutcome::kNotSent)
      one["said"] = say(Phrase::kNotSentBecause, language, {result.detail});
    results.push_back(std::move(one));
    // Only a value that was not sent is certain to be unchanged on the device. The others, refused
    // ones included, are named to the pages. Example: with A written, B refused and C not sent,
    // the event names A and B.
    if (result.outcome != WriteOutcome::kNotSent) changed.push_back(utf8(name));
  }
  // What the device recalculated from the new values was read again, so that every page shows it.
  Json refreshed = Json::array();
  for (const auto& name : written.refreshed) refreshed.push_back(utf8(name));
  for (const auto& name : written.refreshed) changed.push_back(utf8(name));
  // Published with the device lock still held, which fits the lock order because the hub's lock
  // comes last.
  events_.publish("values", {{"names", changed}});
  // The host's settings are kept after the device write, so if the job throws, none of them has
  // been changed. Their results follow the device's in the list, and they are announced in an
  // event of their own.
  for (auto& kept : keep_host_settings(settings)) results.push_back(std::move(kept));
  return {{"results", results}, {"refreshed", refreshed}, {"warnings", warnings}, {"unrecorded", written.lost_records}};
}

// Offline the values are only held: checked as a write checks them, then kept for the data set.
Json Workbench::write_offline(const Json& values, bool dry_run, const std::string& language) {
  const auto typed = typed_values(values);
  // No device is involved, but the lock still keeps two pages from editing the held values at
  // once, and the trial values set below from being seen by another holder of the lock.
  auto lock = hold_device();
  hart::ValueStore& held = host().values();
  // A full copy for going back. `held` refers to the session's own store, so assigning this copy
  // to it undoes the values set so far: the request is kept whole or not at all.
  const hart::ValueStore before = held;
  Json results = Json::array();
  try {
    // First pass: all the new values are set before any is checked against its limits. Where one
    // value's limits depend on another in the same request, the second pass then judges it by the
    // new value and not by the old one.
    for (const auto& [name, text] : typed) {
      const std::wstring wide = known_variable(name);
      held.set(wide, offline_value(wide, text));
    }
    for (const auto& [name, text] : typed) {
      const std::wstring wide = qirhart::wide(name);
      // The definition is looked up again with all the new values held, because it may depend on
      // them. A refusal throws, and the catch-all below puts the old values back.
      if (auto refusal = hart::value_refusal(*definitions().variable(wide, held), held.get(wide)))
        throw RequestError(
            422, "not kept: " + *refusal,
            {{"name", name},
             {"said", say(Phrase::kNotSentBecause, language, {*offline_refusal(wide, held.get(wide), language)})}});
    }
  } catch (const BadInput& error) {
    held = before;
    throw RequestError(400, error.what(), {{"said", say(Phrase::kNotSentBecause, language, {error.what()})}});
  } catch (...) {
    // Covers the 404 and 422 thrown above as well as unexpected errors; they go on unchanged once
    // the old values are back.
    held = before;
    throw;
  }
  ValueDisplay display(host(), definitions());
  if (dry_run) {
    // Nothing goes to a device offline: the plan asks nothing, and the values are not kept.
    Json shown = Json::array();
    // The texts are made while the new values are still held, so a new unit in the request already
    // shows in them. Restoring the old values has to wait until this list is complete.
    for (const auto& [name, text] : typed)
      shown.push_back({{"name", name}, {"value", display.show(qirhart::wide(name)).value}});
    held = before;
    return {{"plan", {{"count", shown.size()}, {"values", shown}, {"cautions", Json::array()}, {"loop_warning", ""}}},
            {"warnings", Json::array()}};
  }
  Json changed = Json::array();
  for (const auto& [name, text] : typed) {
    // Marked as edited only now, when the request has passed whole and is no dry run.
    // offline_data_set() relies on this set to know which values to add to the file.
    edited_.insert(qirhart::wide(name));
    results.push_back(
        {{"name", name}, {"outcome", "kept"}, {"held", display.show(qirhart::wide(name)).value}, {"detail", ""}});
    changed.push_back(name);
  }
  events_.publish("values", {{"names", changed}});
  return {{"results", results}, {"refreshed", Json::array()}};
}

// Splits the request: entries the host keeps for itself move into the returned list, and `typed`
// is left with those meant for the device. Nothing is stored yet, so a later refusal costs
// nothing. The caller must hold the device lock, which this method does not take.
std::vector<std::pair<std::wstring, host::Variant>> Workbench::host_settings(std::vector<TypedValue>& typed) {
  std::vector<std::pair<std::wstring, host::Variant>> settings;
  hart::ValueStore& held = host().values();
  for (auto value = typed.begin(); value != typed.end();) {
    const std::wstring name = known_variable(value->name);
    if (!held_by_host(host(), name)) {
      ++value;
      continue;
    }
    auto def = definitions().variable(name, held);
    if (!def) throw RequestError(400, "the component does not describe " + value->name);
    host::Variant kept;
    try {
      // The value is brought into its kept form before the limits are checked, so the value judged
      // is the very one that is stored later.
      kept = hart::as_device_keeps(*def, typed_value(*def, value->text));
    } catch (const BadInput& error) {
      throw RequestError(400, error.what());
    }
    if (auto refusal = hart::value_refusal(*def, kept))
      throw RequestError(422, "not kept: " + *refusal, {{"name", value->name}});
    settings.emplace_back(name, kept);
    // erase() returns the entry after the removed one, so the loop must not step forward itself
    // here; doing so would skip an entry or run past the end.
    value = typed.erase(value);
  }
  return settings;
}

// Takes values already checked by host_settings() and checks nothing again. The caller must hold
// the device lock. An empty list returns before the live feed or the pages are told anything.
Json Workbench::keep_host_settings(const std::vector<std::pair<std::wstring, host::Variant>>& settings) {
  Json results = Json::array();
  if (settings.empty()) return results;
  ValueDisplay display(host(), definitions());
  Json changed = Json::array();
  for (const auto& [name, value] : settings) {
    host().values().set(name, value);
    // Kept through a fresh start of the values too (an upload starts from what was read on connecting).
    connected_values_.set(name, value);
    results.push_back({{"name", utf8(name)},
                       {"outcome", "kept"},
                       {"held", display.show(name).value},
                       {"detail", "the host's own setting: never sent to the device"}});
    changed.push_back(utf8(name));
  }
  // Told only after the loop, when the new settings are in the held values for the feed to find.
  live_->settings_changed();
  events_.publish("values", {{"names", changed}});
  return results;
}

// Looks the variable up with the values held now, so in write_offline() the values set earlier in
// the same request already count. A read-only variable raises BadInput, which write_offline()
// answers with 400 after restoring the old values.
host::Variant Workbench::offline_value(const std::wstring& name, const std::string& text) {
  auto def = definitions().variable(name, host().values());
  if (!def) throw RequestError(400, "the component does not describe " + utf8(name));
  if (!def->writable) throw BadInput(utf8(name) + " is read only");
  return hart::as_device_keeps(*def, typed_value(*def, text));
}

// Gives no text both when the variable has no description and when the value is acceptable, so an
// empty result alone does not prove that the value fits. The unit is taken from the values held
// now and goes into the wording.
std::optional<std::string> Workbench::offline_refusal(const std::wstring& name, const host::Variant& value,
                                                      const std::string& language) {
  auto def = definitions().variable(name, host().values());
  if (!def) return std::nullopt;
  ValueDisplay display(host(), definitions());
  auto refusal = hart::refusal_of(*def, value, display.unit(name, host().values()));
  return refusal ? std::optional<std::string>(qirhost::refusal_text(*refusal, language)) : std::nullopt;
}

// Turns the lookup's BadInput into a 404 with the same message, so a name that is not found is the
// page's error and not a server failure.
host::WText Workbench::known_item_named(const std::string& name, std::int16_t kind) {
  try {
    return existing_item(host(), name, kind, globals_.language);
  } catch (const BadInput& error) {
    throw RequestError(404, error.what());
  }
}

std::wstring Workbench::known_variable(const std::string& name) {
  try {
    return existing_item(host(), name, host::kVariableRef, globals_.language);
  } catch (const BadInput& error) {
    throw RequestError(404, error.what());
  }
}

// The device's configuration as it is now, read as a new session reads it: what the host held before
// (perhaps changed since by another host) counts for nothing.
DataSet Workbench::fresh_configuration() {
  // Throws away everything held since the device was identified, so the caller must hold the
  // device lock. Host settings survive only because keep_host_settings() writes them into
  // connected_values_ too.
  host().values() = connected_values_;
  return qirhost::upload_data_set(*device_, /*with_codes=*/true, {}, &stopping_);
}

std::string Workbench::upload_data_set() {
  if (!device_) throw RequestError(409, "offline: there is no device to upload from");
  auto lock = hold_device();
  try {
    // The same fresh start as fresh_configuration(), but the upload is asked for without the
    // codes, because this result leaves the workbench as a file.
    host().values() = connected_values_;
    return data_set_text(qirhost::upload_data_set(*device_, false, {}, &stopping_));
  } catch (const UploadFailure& failure) {
    throw RequestError(502, failure.what());
  }
}

Json Workbench::compare_data_set(const Json& file, const std::string& language) {
  check_requested_language(language);
  if (!device_) throw RequestError(409, "offline: there is no device to compare with");
  auto lock = hold_device();
  // Opened on the first comparison and reused for later ones. It is created under the device lock,
  // so two requests cannot both open it. The saved file is interpreted in this session, which
  // leaves the values held for the device alone.
  if (!scratch_) scratch_ = open_session(globals_);
  qirhart::SessionDefinitions definitions(*scratch_);
  DataSet saved = data_set_of(file, definitions);
  try {
    // The device is read through the callback, so that happens when the comparison asks for it and
    // not before the file has been accepted above.
    return comparison_json(
        compare_configurations(
            *scratch_, std::move(saved), std::nullopt, [this] { return fresh_configuration(); }, language),
        "data set", "device");
  } catch (const DeviceSideUnread& unread) {
    throw RequestError(502, unread.what());
  } catch (const UploadStopped& stopped) {
    throw RequestError(503, std::string("the workbench is stopping: ") + stopped.what());
  }
}

// Everything that can turn the data set down comes before run(): its content, the device's
// identity, a fresh reading, and write protection without codes. The device lock is held
// throughout, so what the reading found cannot be changed by another request before the writing
// starts.
Json Workbench::download_data_set(const Json& file, bool all, const std::string& language, const std::string& reason,
                                  bool dry_run) {
  check_requested_language(language);
  if (!device_) throw RequestError(409, "offline: there is no device to download to");
  auto lock = hold_device();
  // A session of its own, made for this request, holds the file's values. The write order is
  // worked out from it below, so menu and definitions are those that go with the data set and not
  // with what the device holds now.
  OfflineSession checked(globals_);
  const DataSet data_set = data_set_of(file, checked.definitions());
  checked.hold(data_set);
  bool device_id_differs = false;
  try {
    // A device the file does not belong to ends the request with 409. A mere difference in device
    // id does not: it is remembered and reported in the plan or the answer.
    device_id_differs = check_device_fits(*device_, data_set, "the data set", no_notices());
  } catch (const ForeignDevice& foreign) {
    throw RequestError(409, foreign.what());
  }
  const DownloadOrder order = download_order(configuration_menu(checked.host()), data_set, checked.definitions());
  try {
    // The returned configuration is not used; the call is made for its effect on the session,
    // whose held values are read afresh before the download is built on them.
    fresh_configuration();
  } catch (const UploadFailure& failure) {
    throw RequestError(502, failure.what());
  }
  ConfigurationDownload download(*device_, data_set, order, trail_.get(), {all, {}, {}, language, reason});
  if (download.protected_without_codes()) throw RequestError(409, say(Phrase::kProtectedWithoutCodes, "en"));
  if (dry_run) return download_plan(download, order, device_id_differs, language);
  const std::vector<DownloadRow> rows = download.run();
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  Json out = Json::array();
  std::vector<std::string> changed;
  for (const auto& row : rows) {
    out.push_back({{"name", utf8(row.name)},
                   {"label", display.show(row.name).label},
                   {"status", status_word(row.status)},
                   {"value", row.value},
                   {"detail", row.detail}});
    // An unconfirmed value is announced along with the confirmed ones, since the device may hold
    // something new there. Rows with another status are left out of the event but stay in the
    // answer.
    if (row.status == DownloadStatus::kConfirmed || row.status == DownloadStatus::kUnconfirmed)
      changed.push_back(utf8(row.name));
  }
  events_.publish("values", {{"names", changed}});
  return {{"rows", out},
          {"device_id_differs", device_id_differs},
          {"codes_left_alone", download.codes_left_alone()},
          {"ended_protected", download.ended_protected()},
          {"status", download_succeeded(rows, download) ? "confirmed" : "not all confirmed"},
          {"unrecorded", download.lost_records()}};
}

std::string Workbench::offline_data_set() {
  if (device_) throw RequestError(409, "online: upload the device's configuration instead");
  auto lock = hold_device();
  // Works on a copy, so the data set stays as it was opened. As edited_ is not cleared here, each
  // call builds the file anew from the opened set and the edits so far, and saving twice loses
  // nothing.
  DataSet edited = *data_set_;
  edited.source = "offline";
  edited.created = utc_timestamp(std::chrono::system_clock::now());
  ValueDisplay display(host(), definitions());
  auto as_held = [&](DataSetValue& value) {
    value.value = host().values().get(value.name);
    const Shown shown = display.show(value.name);
    value.text = shown.value;
    // A variable without a unit gets no unit at all in the file, not an empty text.
    value.unit = shown.unit.empty() ? std::nullopt : std::optional<std::string>(shown.unit);
  };
  // A unit edited changes how the values given in it are shown: every text is made afresh.
  if (!edited_.empty())
    for (auto& value : edited.values)
      if (host().values().contains(value.name)) as_held(value);
  // Adds the edited values the opened file did not have. Example: a file with A and B, after edits
  // to B and C, keeps its entries for A and B with their texts made afresh from the held values,
  // and C is appended.
  for (const auto& name : edited_) {
    if (edited.find(name)) continue;
    edited.values.push_back({name, {}, "", std::nullopt, false});
    as_held(edited.values.back());
  }
  return data_set_text(edited);
}

Json Workbench::audit_entries(std::size_t at_most, std::optional<std::int64_t> before) {
  // With the trail off, no store is opened, and "off" lets the page tell this from a trail that is
  // merely empty.
  if (options_.audit.off) return {{"entries", Json::array()}, {"off", true}};
  // One more than asked says whether older entries are left.
  std::vector<audit::Entry> entries = store::open_store_to_read(record_location())->entries({}, {at_most + 1, before});
  const bool more = entries.size() > at_most;
  // The list has to come oldest first for this to be right: the extra entry is taken from the
  // front. With `at_most` 50, 51 are asked for; if 51 come, the first is dropped and "more" is
  // true, while 50 or fewer are returned whole with "more" false.
  if (more) entries.erase(entries.begin());
  Json out = Json::array();
  for (const auto& entry : entries) out.push_back(audit::listing_json(entry));
  return {{"entries", out}, {"more", more}};
}

Json Workbench::history(const std::vector<std::string>& variables, const std::string& since, const std::string& until) {
  if (variables.empty()) throw RequestError(400, "vars names no variable (vars=flow_value,...)");
  // The result is not needed, only the check: a misspelt name gives a 404 instead of a column
  // without samples.
  for (const auto& name : variables) known_variable(name);
  // A bound left unset stays open, so with both texts empty the whole record is asked for.
  std::optional<history::Time> from, to;
  if (!since.empty()) from = time_of(since, "since");
  if (!until.empty()) to = time_of(until, "until");
  // Samples are looked up by device id: online that of the connected device, offline the one in
  // the opened data set, so the history can be read without a device.
  std::int64_t device_id = 0;
  if (device_) {
    device_id = device_->identity().device_id;
  } else {
    device_id = data_set_->device.device_id;
  }
  const history::SampleTable table = store::open_store(record_location())->read(device_id, variables, from, to);
  Json rows = Json::array();
  for (const auto& row : table.rows) {
    Json values = Json::array();
    // A missing sample becomes null and is not left out, so the values after it keep their places
    // in the row.
    for (const auto& value : row.values) values.push_back(value ? Json(*value) : Json(nullptr));
    rows.push_back({{"time", audit::utc_text(row.time)}, {"values", values}});
  }
  return {{"variables", table.variables}, {"units", table.units}, {"rows", rows}};
}

}  // namespace qirhost::web
