// The store: one interface to every record qirhost keeps, whichever engine holds them. The audit trail
// (what was sent to devices, the method runs and their calibrations), the history (samples of device
// variables), the plant's events and each device's configuration versions. Two backends: SQLite files on
// this machine (audit.db and history.db, the default) and a PostgreSQL database several machines share
// (store_location.h opens either). Both give the same answers to the same questions.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/audit/audit_trail.h"
#include "tools/qirhost/engine/history/historian.h"
#include "tools/qirhost/engine/history/samples.h"
#include "tools/qirhost/engine/plant/plant_event.h"

namespace qirhost::store {

// An event or a configuration version cannot be kept or read, or the store cannot be reached. The audit
// trail's operations throw audit::AuditError and the history's history::HistoryError, as callers of each
// expect.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which events are listed: all the bounds given hold. Paged as the audit trail is (audit::Page).
struct EventFilter {
  std::optional<std::int64_t> device_id;
  std::optional<std::string> tag;
  std::optional<plant::EventKind> kind;
  std::optional<std::string> since;  // UTC, ISO 8601 as the events' times: from this time on
  std::optional<std::string> until;  // before this time
};

// A device's configuration as it was at one time, as data set JSON text (docs/dataset.md).
struct ConfigurationVersion {
  audit::Device device;  // its device id keys the versions
  int version = 0;       // given by the store: 1 for a device's first, then one more each time
  std::string time;      // UTC, ISO 8601 with milliseconds; stamped when kept unless given
  audit::Who who;        // the store's signature unless given
  std::string source;    // what took it: "monitor", "upload"
  std::string data_set;  // empty in a listing, which names the versions without their contents
};

class Store {
 public:
  virtual ~Store() = default;

  // Where the records are, as messages name it: the files, or the URL with any password masked.
  virtual std::string where() const = 0;
  // Who the records name from now on, unless a record names someone itself.
  virtual void sign(audit::Who who) = 0;

  // The audit trail (as audit::AuditTrail describes each). Throw audit::AuditError.
  virtual std::int64_t record(audit::Entry entry) = 0;
  virtual void record_all(std::vector<audit::Entry>& entries) = 0;
  virtual void withdraw(const std::vector<std::int64_t>& changes) = 0;
  virtual void settle(audit::Entry change) = 0;
  virtual void finish_run(std::int64_t run, const std::string& outcome, int exit_status) = 0;
  virtual std::vector<audit::Entry> entries(const audit::Filter& filter, const audit::Page& page) = 0;
  virtual std::int64_t record_calibration(audit::Calibration calibration) = 0;
  virtual std::vector<audit::Calibration> calibrations(const audit::Filter& filter, const audit::Page& page) = 0;

  // The history (as history::Historian describes each). Throw history::HistoryError.
  // Keeps the samples of several devices at once, all or none (a monitor keeps its cycle's readings in
  // one batch: one transaction, few statements); a reading of a variable at a time already kept replaces
  // it, as does a later one of the same batch.
  virtual void add_samples(const std::vector<history::DeviceSamples>& batch) = 0;
  void add_samples(std::int64_t device_id, const std::vector<history::Sample>& samples) {
    add_samples({{device_id, samples}});
  }
  virtual std::vector<std::int64_t> devices() = 0;
  virtual std::vector<history::KeptVariable> contents() = 0;
  virtual history::SampleTable read(std::int64_t device_id, const std::vector<std::string>& variables,
                                    std::optional<history::Time> since, std::optional<history::Time> until) = 0;

  // The plant's events. Throw StoreError.
  // Keeps the event (stamped now unless it has a time, with the signature's host unless it names one);
  // answers its id.
  virtual std::int64_t append(plant::Event event) = 0;
  // The events that pass `filter`, paged by `page`, oldest first.
  virtual std::vector<plant::Event> events(const EventFilter& filter, const audit::Page& page) = 0;

  // Configuration versions. Throw StoreError.
  // Keeps `configuration` as its device's next version (numbered by the store even when several processes
  // keep one at once); answers it as kept.
  virtual ConfigurationVersion keep_configuration(ConfigurationVersion configuration) = 0;
  // A device's versions, oldest first, without their data sets.
  virtual std::vector<ConfigurationVersion> configurations(std::int64_t device_id) = 0;
  // One version with its data set; nothing when the device has no such version.
  virtual std::optional<ConfigurationVersion> configuration(std::int64_t device_id, int version) = 0;

  // Convenience forms of the listings above.
  std::vector<audit::Entry> entries() { return entries({}, {}); }
  std::vector<audit::Calibration> calibrations() { return calibrations({}, {}); }
  std::vector<plant::Event> events() { return events({}, {}); }
};

}  // namespace qirhost::store
