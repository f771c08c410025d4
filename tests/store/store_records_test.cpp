// The store's records, the same through either backend: the audit trail, the history, the plant's events
// and the configuration versions, each written and read back through the one interface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/store/store_backends.h"
#include "tools/qirhost/engine/audit/audit_listing.h"

namespace qirtest {
namespace {

using qirhost::audit::Entry;
using qirhost::audit::Kind;
using qirhost::history::Sample;
using qirhost::history::Time;
using qirhost::plant::EventKind;
using ::testing::ElementsAre;

Entry change(std::int64_t device_id, const std::string& variable, const std::string& time) {
  Entry entry;
  entry.time = time;
  entry.source = "write";
  entry.device = {0x3e, 0xe5, device_id, "FT-" + std::to_string(device_id)};
  entry.variable = variable;
  entry.before = "1";
  entry.sent = "2";
  entry.after = "2";
  entry.command = 34;
  entry.response_code = 0;
  entry.outcome = "confirmed";
  return entry;
}

std::vector<std::string> lines(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(qirhost::audit::listing_line(entry));
  return out;
}

std::vector<std::string> variables(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.variable);
  return out;
}

Time at(int seconds) { return Time(std::chrono::seconds(1'800'000'000 + seconds)); }

TEST_P(StoreTest, TheAuditTrailListsItsRecordsOldestFirstFilteredAndPaged) {
  auto store = open();
  std::vector<Entry> entries = {change(1, "a", "2027-01-01T10:00:00.000Z"), change(2, "b", "2027-01-02T10:00:00.000Z"),
                                change(1, "c", "2027-01-03T10:00:00.000Z"), change(1, "d", "2027-01-04T10:00:00.000Z")};
  store->record_all(entries);
  EXPECT_LT(entries[0].id, entries[1].id);
  EXPECT_LT(entries[2].id, entries[3].id);
  const auto e = store->record(change(2, "e", "2027-01-05T10:00:00.000Z"));
  EXPECT_GT(e, entries[3].id);

  EXPECT_THAT(variables(store->entries()), ElementsAre("a", "b", "c", "d", "e"));
  EXPECT_THAT(variables(store->entries({1, std::nullopt}, {})), ElementsAre("a", "c", "d"));
  EXPECT_THAT(variables(store->entries({std::nullopt, "2027-01-03T00:00:00"}, {})), ElementsAre("c", "d", "e"));
  EXPECT_THAT(variables(store->entries({}, {2, std::nullopt})), ElementsAre("d", "e"));
  EXPECT_THAT(variables(store->entries({}, {2, entries[3].id})), ElementsAre("b", "c"));
  EXPECT_THAT(variables(store->entries({1, std::nullopt}, {0, std::nullopt})), ElementsAre());
  // Signed by who opened the store, host beside the account and the name given.
  const auto listed = store->entries();
  EXPECT_EQ(listed.front().who.host, "workstation-1");
  EXPECT_EQ(listed.front().who.user, "Ann");
  EXPECT_EQ(lines(open_to_read()->entries()), lines(listed));
}

TEST_P(StoreTest, AChangeIsSettledAWithdrawnOneIsGoneAndARunGetsItsEnd) {
  auto store = open();
  Entry run;
  run.kind = Kind::kRun;
  run.source = "run";
  run.method = "loop_test";
  run.device = {0x3e, 0xe5, 7, "FT-7"};
  const auto run_id = store->record(run);
  Entry sent = change(7, "flow_units", "");
  sent.run = run_id;
  sent.outcome = "sent";
  sent.after.clear();
  const auto kept = store->record(sent);
  const auto dropped = store->record(change(7, "tag", ""));

  Entry settled = sent;
  settled.id = kept;
  settled.sent = "m3/h";
  settled.after = "m3/h";
  settled.response_code = 0;
  settled.outcome = "confirmed";
  store->settle(settled);
  store->withdraw({dropped, run_id});  // a run is never withdrawn
  store->finish_run(run_id, "completed", 0);

  const auto listed = store->entries();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].kind, Kind::kRun);
  EXPECT_EQ(listed[0].outcome, "completed");
  EXPECT_EQ(listed[0].exit_status, 0);
  EXPECT_FALSE(listed[0].ended.empty());
  EXPECT_EQ(listed[1].run, run_id);
  EXPECT_EQ(listed[1].after, "m3/h");
  EXPECT_EQ(listed[1].outcome, "confirmed");
  EXPECT_FALSE(listed[1].time.empty());
}

TEST_P(StoreTest, ALockCodeIsKeptAsChangedNeverAsItsValue) {
  auto store = open();
  store->record(change(3, "customer_code", ""));
  const auto listed = store->entries();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].before, "");
  EXPECT_EQ(listed[0].sent, qirhost::audit::kChanged);
  EXPECT_EQ(listed[0].after, qirhost::audit::kChanged);
}

TEST_P(StoreTest, ACalibrationKeepsItsPointsAndIsFoundByDevice) {
  auto store = open();
  qirhost::audit::Calibration calibration;
  calibration.run = store->record(Entry{.kind = Kind::kRun, .source = "run", .method = "dac_trim"});
  calibration.method = "dac_trim";
  calibration.outcome = "completed";
  calibration.device = {0x3e, 0xe5, 9, "FT-9"};
  calibration.points = {{"4 mA", "4 mA", 0, {"4.02", "4.00"}, {{45, "4.02", 0}}, "4.02", "4.00"}};
  calibration.reason = "work order 12";
  store->record_calibration(calibration);
  calibration.device.device_id = 10;
  store->record_calibration(calibration);

  const auto found = open_to_read()->calibrations({9, std::nullopt}, {1, std::nullopt});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(qirhost::audit::point_text(found[0].points.at(0)), qirhost::audit::point_text(calibration.points.at(0)));
  EXPECT_EQ(found[0].who.account, "engineer");
  EXPECT_EQ(found[0].reason, "work order 12");
}

TEST_P(StoreTest, SamplesAreReadBackByDeviceVariableAndTimeRange) {
  auto store = open();
  store->add_samples(5, {{at(0), {{"flow_value", 1.5, "m3/h"}, {"loop_current", 4.0, "mA"}}},
                         {at(1), {{"flow_value", 2.5, "m3/h"}}},
                         {at(2), {{"flow_value", 3.5, "m3/h"}, {"loop_current", 5.0, "mA"}}}});
  // A batch of several devices; a reading of a time already kept replaces it, also within one batch.
  store->add_samples({{4, {{at(0), {{"flow_value", 9.0, "l/s"}}}}},
                      {5, {{at(1), {{"flow_value", 2.0, "m3/h"}}}, {at(1), {{"flow_value", 2.25, "m3/h"}}}}}});

  EXPECT_THAT(store->devices(), ElementsAre(4, 5));
  const auto kept = store->contents();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].variable, "flow_value");
  EXPECT_EQ(kept[1].samples, 3);
  EXPECT_EQ(kept[1].first, at(0));
  EXPECT_EQ(kept[1].last, at(2));

  const auto table = open_to_read()->read(5, {"flow_value", "loop_current"}, at(1), std::nullopt);
  EXPECT_THAT(table.units, ElementsAre("m3/h", "mA"));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].time, at(1));
  EXPECT_EQ(table.rows[0].values, (std::vector<std::optional<double>>{2.25, std::nullopt}));
  EXPECT_EQ(table.rows[1].values, (std::vector<std::optional<double>>{3.5, 5.0}));
  EXPECT_TRUE(store->read(5, {"flow_value"}, at(0), at(0)).rows.empty());
}

TEST_P(StoreTest, ALargeBatchOfSamplesIsKeptWhole) {
  auto store = open();
  std::vector<Sample> samples;
  for (int i = 0; i < 6000; ++i) samples.push_back({at(i), {{"flow_value", i * 0.5, "m3/h"}, {"quote\"d\\", 1.0, ""}}});
  store->add_samples(1, samples);
  const auto kept = store->contents();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].samples, 6000);
  EXPECT_EQ(kept[1].variable, "quote\"d\\");
  EXPECT_EQ(store->read(1, {"flow_value"}, at(5999), std::nullopt).rows.at(0).values[0], 2999.5);
}

qirhost::plant::Event event(EventKind kind, const std::string& tag, std::int64_t device_id, const std::string& time) {
  qirhost::plant::Event e;
  e.time = time;
  e.kind = kind;
  e.device = {tag, "north", "hart-ip://127.0.0.1:5094", 3, 0x3e, 0xe5, device_id};
  e.verdict = "Failure";
  e.previous = "OK";
  e.message = tag + ": Failure (was OK)";
  return e;
}

TEST_P(StoreTest, EventsAreListedByDeviceTimeAndKindAndPaged) {
  auto store = open();
  auto drift = event(EventKind::kDrift, "FT-2", 2, "2027-01-05T04:00:01.000Z");
  drift.details = {{"values", {{{"variable", "flow_units"}, {"approved", "m3/h"}, {"device", "l/s"}}}}};
  drift.host = "monitor-2";
  const auto first = store->append(event(EventKind::kVerdict, "FT-1", 1, "2027-01-05T04:00:00.000Z"));
  const auto second = store->append(drift);
  store->append(event(EventKind::kLost, "FT-1", 1, "2027-01-05T04:00:02.000Z"));
  store->append(event(EventKind::kVerdict, "FT-1", 1, ""));
  EXPECT_LT(first, second);

  const auto all = open_to_read()->events();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].host, "workstation-1");  // the signature's host unless the event names one
  EXPECT_EQ(all[1].host, "monitor-2");
  EXPECT_EQ(all[1].details, drift.details);
  EXPECT_EQ(all[1].device.area, "north");
  EXPECT_EQ(all[1].device.polling_address, 3);
  EXPECT_EQ(all[1].device.device_id, 2);
  EXPECT_FALSE(all[3].time.empty());

  auto kinds = [&](const qirhost::store::EventFilter& filter, const qirhost::audit::Page& page) {
    std::vector<std::string> out;
    for (const auto& e : store->events(filter, page)) out.push_back(e.device.tag + " " + event_kind_name(e.kind));
    return out;
  };
  EXPECT_THAT(kinds({.device_id = 1}, {}), ElementsAre("FT-1 verdict", "FT-1 lost", "FT-1 verdict"));
  EXPECT_THAT(kinds({.tag = "FT-2"}, {}), ElementsAre("FT-2 drift"));
  EXPECT_THAT(kinds({.kind = EventKind::kLost}, {}), ElementsAre("FT-1 lost"));
  EXPECT_THAT(kinds({.since = "2027-01-05T04:00:01.000Z", .until = "2027-01-05T04:00:02.000Z"}, {}),
              ElementsAre("FT-2 drift"));
  EXPECT_THAT(kinds({}, {2, std::nullopt}), ElementsAre("FT-1 lost", "FT-1 verdict"));
  EXPECT_THAT(kinds({}, {1, all[2].id}), ElementsAre("FT-2 drift"));
}

TEST_P(StoreTest, ConfigurationVersionsCountFromOnePerDevice) {
  auto store = open();
  qirhost::store::ConfigurationVersion configuration;
  configuration.device = {0x3e, 0xe5, 21, "FT-21"};
  configuration.source = "monitor";
  configuration.data_set = R"({"values": [{"name": "flow_units", "value": "m3/h"}]})";
  EXPECT_EQ(store->keep_configuration(configuration).version, 1);
  configuration.source = "upload";
  configuration.data_set = R"({"values": [{"name": "flow_units", "value": "l/s"}]})";
  const auto second = store->keep_configuration(configuration);
  EXPECT_EQ(second.version, 2);
  EXPECT_EQ(second.who.host, "workstation-1");
  configuration.device.device_id = 22;
  EXPECT_EQ(store->keep_configuration(configuration).version, 1);

  const auto reader = open_to_read();
  const auto listed = reader->configurations(21);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].version, 1);
  EXPECT_EQ(listed[0].source, "monitor");
  EXPECT_EQ(listed[1].who.user, "Ann");
  EXPECT_EQ(listed[1].data_set, "");  // a listing names the versions, without their contents
  const auto fetched = reader->configuration(21, 2);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->data_set, configuration.data_set);
  EXPECT_EQ(fetched->device.tag, "FT-21");
  EXPECT_EQ(fetched->time, second.time);
  EXPECT_FALSE(reader->configuration(21, 3));
  EXPECT_TRUE(reader->configurations(99).empty());

  configuration.device.device_id.reset();
  EXPECT_THROW(store->keep_configuration(configuration), qirhost::store::StoreError);
}

TEST_P(StoreTest, AStoreNeverWrittenReadsEmpty) {
  const auto reader = open_to_read();
  EXPECT_TRUE(reader->entries().empty());
  EXPECT_TRUE(reader->calibrations().empty());
  EXPECT_TRUE(reader->events().empty());
  EXPECT_TRUE(reader->contents().empty());
  EXPECT_TRUE(reader->devices().empty());
  EXPECT_TRUE(reader->configurations(1).empty());
  EXPECT_TRUE(reader->read(1, {"flow_value"}, std::nullopt, std::nullopt).rows.empty());
  if (GetParam() == Backend::kSqlite) {  // and reading makes no file
    EXPECT_FALSE(std::filesystem::exists(location_.audit_file));
    EXPECT_FALSE(std::filesystem::exists(location_.history_file));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgresql), backend_name);

}  // namespace
}  // namespace qirtest
