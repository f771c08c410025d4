// The real `qirhost monitor` against a served plant, as a plant runs it: what it notices (an injected fault,
// a fixed current, a configuration change and drift from the approved data set, a device lost and back)
// printed, kept in the store and published; the broker and the database restarted under it; two monitors
// and an engineer's write sharing one PostgreSQL store; SIGTERM ending it within seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/monitor/monitor_fixture.h"
#include "tests/mqtt/subscriber.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/postgres_server.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using namespace std::chrono_literals;
using qirhost::plant::Event;
using qirhost::plant::EventKind;
using qirtest::MonitorRun;
using qirtest::MosquittoBroker;
using qirtest::MosquittoOptions;
using qirtest::served_plant;
using qirtest::Subscriber;
using qirtest::SubscriberOptions;
using qirtest::TempFolder;
using testing::HasSubstr;

std::vector<Event> events_of(qirhost::store::Store& store, const std::string& tag) {
  qirhost::store::EventFilter filter;
  filter.tag = tag;
  return store.events(filter, {});
}

std::vector<std::string> kinds_of(const std::vector<Event>& events) {
  std::vector<std::string> kinds;
  for (const auto& event : events) kinds.push_back(qirhost::plant::event_kind_name(event.kind));
  return kinds;
}

const qirtest::Received* find_message(const std::vector<qirtest::Received>& messages, const std::string& topic,
                                      const std::string& key, const std::string& value) {
  for (const auto& message : messages)
    if (message.topic == topic && message.payload.is_object() && message.payload.value(key, "") == value)
      return &message;
  return nullptr;
}

// The SQLite files in the data folder a test gives the programs it starts (XDG_DATA_HOME), as a machine
// without --store keeps them.
class DataFolder {
 public:
  DataFolder() { setenv("XDG_DATA_HOME", folder_.path().c_str(), 1); }
  ~DataFolder() { unsetenv("XDG_DATA_HOME"); }
  qirhost::store::Location files() const {
    return {"", (folder_.path() / "qirhost" / "audit.db").string(),
            (folder_.path() / "qirhost" / "history.db").string()};
  }

 private:
  TempFolder folder_;
};

// A fault (device_status 0x80) and a fixed current (Check function), each on a device of its own, into the
// SQLite files by default and to the broker; SIGTERM ends the monitor within seconds with exit status 0.
TEST(MonitorProgram, AFaultAndAFixedCurrentArePrintedKeptAndPublished) {
  auto& plant = served_plant();
  TempFolder folder;
  DataFolder data;
  MosquittoBroker broker;
  Subscriber subscriber(SubscriberOptions{.port = broker.port(), .filter = "qirhost/#"});
  MonitorRun monitor({"--plant", plant.plant_file(folder.path(), {7, 8}).string(), "--mqtt", broker.url()});
  ASSERT_TRUE(monitor.started());

  plant.control({{"op", "set_status"}, {"device", 7}, {"byte", "device_status"}, {"bits", "0x80"}});
  EXPECT_TRUE(monitor.shows("FT-0007 verdict FT-0007: Failure"));
  plant.control({{"op", "fix_current"}, {"device", 8}, {"milliamperes", 12}});
  EXPECT_TRUE(monitor.shows("FT-0008 verdict FT-0008: Check function"));
  plant.control({{"op", "clear_status"}, {"device", 7}, {"byte", "device_status"}, {"bits", "0x80"}});
  plant.control({{"op", "fix_current"}, {"device", 8}, {"milliamperes", nullptr}});
  EXPECT_TRUE(monitor.shows("FT-0007 verdict FT-0007: OK (was Failure)"));

  std::chrono::duration<double> took{};
  const auto run = monitor.stop(&took);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(took.count(), 5.0) << "SIGTERM ends it within a few seconds";

  auto store = qirhost::store::open_store_to_read(data.files());
  const auto failed = events_of(*store, "FT-0007");
  ASSERT_GE(failed.size(), 2u);
  EXPECT_EQ(failed[0].kind, EventKind::kVerdict);
  EXPECT_EQ(failed[0].verdict, "Failure");
  EXPECT_EQ(failed[0].device.device_id, 0x100007);
  EXPECT_EQ(events_of(*store, "FT-0008").at(0).verdict, "Check function");
  EXPECT_FALSE(store->read(0x100007, {"loop_current"}, std::nullopt, std::nullopt).rows.empty())
      << "command 3's values are kept as samples";

  const auto messages = subscriber.wait_for(4);
  const auto* event = find_message(messages, "qirhost/devices/FT-0007/events", "verdict", "Failure");
  ASSERT_NE(event, nullptr) << "the fault is published";
  EXPECT_EQ(event->qos, 1);
  EXPECT_NE(find_message(messages, "qirhost/devices/FT-0008/status", "verdict", "Check function"), nullptr)
      << "the changed status is published";
  // A subscriber that comes later is given each device's last status, kept by the broker.
  Subscriber later(SubscriberOptions{.port = broker.port(), .filter = "qirhost/devices/FT-0008/status"});
  const auto kept = later.wait_for(1);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].retained);
  EXPECT_EQ(kept[0].payload["verdict"], "OK");
}

// A write of the device's damping (the configuration-changed bit set): the configuration uploaded as the
// device's next version, and a drift event naming the value that differs from the approved data set.
TEST(MonitorProgram, AConfigurationChangeIsANewVersionAndDriftFromTheApprovedDataSet) {
  auto& plant = served_plant();
  TempFolder folder;
  const std::string approved = (folder.path() / "FT-0009.json").string();
  ASSERT_EQ(qirtest::qirhost({"upload", "--device", plant.url(9), "-o", approved}).status, 0);
  const auto files =
      qirhost::store::Location{"", (folder.path() / "audit.db").string(), (folder.path() / "h.db").string()};
  MonitorRun monitor({"--plant", plant.plant_file(folder.path(), {9}, 0.2, {{9, "FT-0009.json"}}).string(), "--audit",
                      files.audit_file, "--history", files.history_file});
  ASSERT_TRUE(monitor.started());

  plant.control({{"op", "write"}, {"device", 9}, {"name", "flow_damping_value"}, {"value", 4}});
  EXPECT_TRUE(monitor.shows("FT-0009 configuration_changed", 20s));
  EXPECT_TRUE(
      monitor.shows("FT-0009 drift FT-0009: configuration differs from the approved data set in 1 value "
                    "(flow_damping_value)",
                    20s));
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;

  auto store = qirhost::store::open_store_to_read(files);
  const auto versions = store->configurations(0x100009);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].source, "monitor");
  const auto kept = store->configuration(0x100009, 1);
  ASSERT_TRUE(kept);
  EXPECT_THAT(kept->data_set, HasSubstr("flow_damping_value"));
  const auto events = events_of(*store, "FT-0009");
  EXPECT_EQ(kinds_of(events), (std::vector<std::string>{"configuration_changed", "drift"}));
  EXPECT_EQ(events.at(0).details["version"], 1);
  EXPECT_EQ(events.at(1).details["values"],
            nlohmann::json::parse(R"([{"variable": "flow_damping_value", "approved": "1.00 s", "device": "4.00 s"}])"));
  plant.control({{"op", "reset_configuration_changed"}, {"device", 9}});
}

// A device gone silent is lost and back; another device in a known one's place is replaced, and watched
// from then on.
TEST(MonitorProgram, ADeviceLostAndBackAndADeviceReplacedAreSaid) {
  auto& plant = served_plant();
  TempFolder folder;
  const auto files = qirhost::store::Location{"", (folder.path() / "a.db").string(), (folder.path() / "h.db").string()};
  MonitorRun monitor({"--plant", plant.plant_file(folder.path(), {10, 11, 3}).string(), "--audit", files.audit_file,
                      "--history", files.history_file});
  ASSERT_TRUE(monitor.started());
  ASSERT_TRUE(monitor.shows("FT-0003 verdict FT-0003: Maintenance required"));
  plant.control({{"op", "silent"}, {"device", 10}});
  EXPECT_TRUE(monitor.shows("FT-0010 lost FT-0010: lost, 3 polls in a row without an answer"));
  plant.control({{"op", "back"}, {"device", 10}});
  EXPECT_TRUE(monitor.shows("FT-0010 back"));
  plant.control({{"op", "replace"}, {"device", 3}, {"device_id", 0x300003}});
  EXPECT_TRUE(monitor.shows("FT-0003 replaced FT-0003: another device answers at"));
  EXPECT_TRUE(monitor.shows("FT-0003 verdict FT-0003: OK (was Maintenance required)"));
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, testing::Not(HasSubstr("FT-0011"))) << "the device beside it went on answering";

  auto store = qirhost::store::open_store_to_read(files);
  EXPECT_EQ(kinds_of(events_of(*store, "FT-0010")), (std::vector<std::string>{"lost", "back"}));
  const auto replaced = events_of(*store, "FT-0003");
  ASSERT_EQ(kinds_of(replaced), (std::vector<std::string>{"verdict", "replaced", "verdict"}));
  EXPECT_EQ(replaced[1].device.device_id, 0x300003) << "the new device is the one watched";
}

// The broker stopped while events happen: they wait in the monitor and reach a subscriber whose session the
// broker kept once it is back, none lost.
TEST(MonitorProgram, NothingIsLostWhileTheBrokerRestarts) {
  auto& plant = served_plant();
  TempFolder folder;
  MosquittoBroker broker(MosquittoOptions{.keep_sessions = true});
  const SubscriberOptions watcher{
      .port = broker.port(), .filter = "qirhost/devices/FT-0012/events", .session = "watcher"};
  std::optional<Subscriber> subscriber(std::in_place, watcher);
  MonitorRun monitor({"--plant", plant.plant_file(folder.path(), {12}).string(), "--mqtt", broker.url(), "--audit",
                      (folder.path() / "a.db").string(), "--history", (folder.path() / "h.db").string()});
  ASSERT_TRUE(monitor.started());

  subscriber.reset();
  broker.stop();
  ASSERT_TRUE(monitor.says("was lost"));
  plant.control({{"op", "set_status"}, {"device", 12}, {"byte", "device_status"}, {"bits", "0x80"}});
  ASSERT_TRUE(monitor.shows("FT-0012 verdict FT-0012: Failure"));
  plant.control({{"op", "clear_status"}, {"device", 12}, {"byte", "device_status"}, {"bits", "0x80"}});
  ASSERT_TRUE(monitor.shows("FT-0012 verdict FT-0012: OK"));
  broker.start();
  subscriber.emplace(watcher);
  const auto messages = subscriber->wait_for(2, 15s);
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(messages.size(), 2u) << run.err;
  EXPECT_EQ(messages[0].payload["verdict"], "Failure");
  EXPECT_EQ(messages[1].payload["verdict"], "OK");
}

// PostgreSQL stopped while a fault happens: the event waits and is written once the database is back.
TEST(MonitorProgram, EventsWaitForTheDatabaseAndAreWrittenWhenItIsBack) {
  auto& plant = served_plant();
  auto& postgres = qirtest::postgres();
  TempFolder folder;
  const std::string url = postgres.socket_url(postgres.new_database());
  MonitorRun monitor({"--plant", plant.plant_file(folder.path(), {13}).string(), "--store", url});
  ASSERT_TRUE(monitor.started());

  postgres.stop();
  plant.control({{"op", "set_status"}, {"device", 13}, {"byte", "device_status"}, {"bits", "0x80"}});
  EXPECT_TRUE(monitor.shows("FT-0013 verdict FT-0013: Failure"));
  EXPECT_TRUE(monitor.says("takes no records now"));
  postgres.start();
  EXPECT_TRUE(monitor.says("takes records again", 15s));
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  plant.control({{"op", "clear_status"}, {"device", 13}, {"byte", "device_status"}, {"bits", "0x80"}});

  auto store = qirhost::store::open_store_to_read({url, "", ""});
  const auto events = events_of(*store, "FT-0013");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].verdict, "Failure");
}

// Two monitors, each with a plant file of its own, and an engineer's write from another workstation (another
// process) keep their records in one PostgreSQL database.
TEST(MonitorProgram, TwoMonitorsAndAWriteShareOnePostgresStore) {
  auto& plant = served_plant();
  auto& postgres = qirtest::postgres();
  TempFolder first_folder, second_folder;
  const std::string url = postgres.tcp_url(postgres.new_database(), true);
  MonitorRun first({"--plant", plant.plant_file(first_folder.path(), {14}).string(), "--store", url});
  MonitorRun second({"--plant", plant.plant_file(second_folder.path(), {15}).string(), "--store", url});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  for (int device : {14, 15})
    plant.control({{"op", "set_status"}, {"device", device}, {"byte", "xmtr_specific_status_0"}, {"bits", "0x10"}});
  EXPECT_TRUE(first.shows("FT-0014 verdict FT-0014: Maintenance required"));
  EXPECT_TRUE(second.shows("FT-0015 verdict FT-0015: Maintenance required"));
  const auto write = qirtest::qirhost({"write", "--device", plant.url(16), "--store", url, "flow_damping_value=2"});
  EXPECT_EQ(write.status, 0) << write.err;
  for (auto* monitor : {&first, &second}) {
    const auto run = monitor->stop();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, testing::Not(HasSubstr(postgres.password()))) << "the URL's password is never shown";
  }
  for (int device : {14, 15})
    plant.control({{"op", "clear_status"}, {"device", device}, {"byte", "xmtr_specific_status_0"}, {"bits", "0x10"}});

  auto store = qirhost::store::open_store_to_read({url, "", ""});
  for (const char* tag : {"FT-0014", "FT-0015"}) {
    const auto events = events_of(*store, tag);
    ASSERT_EQ(events.size(), 1u) << tag;
    EXPECT_EQ(events[0].verdict, "Maintenance required");
  }
  qirhost::audit::Filter written;
  written.device_id = 0x100010;
  EXPECT_FALSE(store->entries(written, {}).empty()) << "the write on the other workstation is in the same store";
}

// What stops the monitor before it polls: bad input exits 2, a broker or store it cannot reach 1, each said.
TEST(MonitorProgram, RefusesToStartWithTheExitStatusOfWhatIsWrong) {
  auto& plant = served_plant();
  TempFolder folder;
  const std::string file = plant.plant_file(folder.path(), {1}).string();
  const std::string audit = (folder.path() / "a.db").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  for (const Case& c : {
           Case{{"--plant", (folder.path() / "none.json").string()}, 2, "none.json"},
           Case{{"--plant", file, "--interval", "0.01", "--audit", audit}, 2, "--interval takes 0.1 to 86400 seconds"},
           Case{{"--plant", file, "--mqtt", "http://127.0.0.1", "--audit", audit}, 2, "http://127.0.0.1"},
           Case{{"--plant", file, "--mqtt", "mqtt://127.0.0.1:1", "--audit", audit}, 1, "mqtt://127.0.0.1:1"},
           Case{{"--plant", file, "--store", "postgresql://qirhost@/none?host=" + folder.path().string()}, 1, "none"},
       }) {
    std::vector<std::string> args{"monitor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = qirtest::qirhost(args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.said));
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
