// The plant's events and configuration versions as rows, the same in every backend's tables (as
// audit/audit_rows.h does for the audit trail): the columns in order, the selections, a row read into a
// record and a record bound to an INSERT's parameters.
#pragma once

#include <string>

#include "tools/qirhost/engine/audit/audit_rows.h"
#include "tools/qirhost/engine/store/store.h"

namespace qirhost::store {

inline constexpr const char* kEventInsertColumns =
    "time, kind, tag, area, link, polling_address, manufacturer_id, device_type, device_id, verdict, previous, "
    "message, details, host_name";
inline constexpr int kEventInsertCount = 14;
inline constexpr const char* kConfigurationColumns =
    "device_id, version, manufacturer_id, device_type, tag, time, host_name, account, named_user, source";

// What is kept of an event or a configuration: stamped now unless it has a time, and named after `who`
// unless it names a host (a person) itself.
plant::Event kept_event(plant::Event event, const audit::Who& who);
ConfigurationVersion kept_configuration(ConfigurationVersion configuration, const audit::Who& who);

// The selection of events, newest first so that a limit keeps the latest; its seven parameters are bound
// by bind_event_filter. `numbered`: PostgreSQL's $1 (typed), else SQLite's ?1.
std::string event_selection(bool numbered);
// The selection of one device's configurations (parameter 1), oldest first; with `one_version`, only the
// version of parameter 2, with its data set as the last column.
std::string configuration_selection(bool numbered, bool one_version);

template <typename Binder>
void bind_event(Binder& insert, const plant::Event& event) {
  insert.bind(1, event.time);
  insert.bind(2, std::string(plant::event_kind_name(event.kind)));
  insert.bind(3, event.device.tag);
  insert.bind(4, event.device.area);
  insert.bind(5, event.device.link);
  insert.bind(6, std::optional<int>(event.device.polling_address));
  insert.bind(7, event.device.manufacturer_id);
  insert.bind(8, event.device.device_type);
  insert.bind(9, event.device.device_id);
  insert.bind(10, event.verdict);
  insert.bind(11, event.previous);
  insert.bind(12, event.message);
  insert.bind(13, event.details.dump());
  insert.bind(14, event.host);
}

// `no_limit`: the limit that lists every record (SQLite's -1, PostgreSQL's NULL).
template <typename Binder>
void bind_event_filter(Binder& select, const EventFilter& filter, const audit::Page& page,
                       std::optional<std::int64_t> no_limit) {
  select.bind(1, filter.device_id);
  if (filter.tag) select.bind(2, *filter.tag);
  if (filter.kind) select.bind(3, std::string(plant::event_kind_name(*filter.kind)));
  if (filter.since) select.bind(4, *filter.since);
  if (filter.until) select.bind(5, *filter.until);
  select.bind(6, page.before);
  select.bind(7, page.latest ? std::optional<std::int64_t>(static_cast<std::int64_t>(*page.latest)) : no_limit);
}

template <typename Row>
plant::Event event_of(Row& row) {
  plant::Event e;
  e.id = row.template number<std::int64_t>(0).value_or(0);
  e.time = row.text(1);
  e.kind = plant::event_kind_from_name(row.text(2)).value_or(plant::EventKind::kVerdict);
  e.device.tag = row.text(3);
  e.device.area = row.text(4);
  e.device.link = row.text(5);
  e.device.polling_address = row.template number<int>(6).value_or(0);
  e.device.manufacturer_id = row.template number<std::int64_t>(7);
  e.device.device_type = row.template number<std::int64_t>(8);
  e.device.device_id = row.template number<std::int64_t>(9);
  e.verdict = row.text(10);
  e.previous = row.text(11);
  e.message = row.text(12);
  e.details = nlohmann::json::parse(row.text(13), nullptr, false);
  if (e.details.is_discarded()) e.details = nlohmann::json::object();
  e.host = row.text(14);
  return e;
}

// The configuration's columns in the order of kConfigurationColumns, then the data set when there is one.
template <typename Binder>
void bind_configuration(Binder& insert, const ConfigurationVersion& c) {
  insert.bind(1, c.device.device_id);
  insert.bind(2, c.device.manufacturer_id);
  insert.bind(3, c.device.device_type);
  insert.bind(4, c.device.tag);
  insert.bind(5, c.time);
  insert.bind(6, c.who.host);
  insert.bind(7, c.who.account);
  insert.bind(8, c.who.user);
  insert.bind(9, c.source);
  insert.bind(10, c.data_set);
}

template <typename Row>
ConfigurationVersion configuration_of(Row& row, bool with_data_set) {
  ConfigurationVersion c;
  c.device = {row.template number<std::int64_t>(2), row.template number<std::int64_t>(3),
              row.template number<std::int64_t>(0), row.text(4)};
  c.version = row.template number<int>(1).value_or(0);
  c.time = row.text(5);
  c.who = {row.text(7), row.text(6), row.text(8)};
  c.source = row.text(9);
  if (with_data_set) c.data_set = row.text(10);
  return c;
}

// Keeps the next version of a device: the INSERT that numbers it, given bind_configuration's ten
// parameters, answering the version.
std::string configuration_insertion(bool numbered);

}  // namespace qirhost::store
