// The real `qirhost monitor` against links as a plant's wiring makes them: a multidrop loop of devices
// behind one port, each judged on its own; a gateway that loses its power and comes back on the same port
// while another link's device goes on being watched; a device that answers slowly beside a quick one.
// Each test serves a plant of its own beside the program's shared one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/monitor/monitor_fixture.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using namespace std::chrono_literals;
using qirhost::plant::EventKind;
using qirtest::MonitorRun;
using qirtest::PlantServing;
using qirtest::served_plant;
using qirtest::ServedPlant;
using qirtest::TempFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The SQLite files of one test's monitor and the arguments that name them.
struct Records {
  explicit Records(const TempFolder& folder)
      : files{"", (folder.path() / "a.db").string(), (folder.path() / "h.db").string()} {}
  std::vector<std::string> args() const { return {"--audit", files.audit_file, "--history", files.history_file}; }

  std::vector<std::string> kinds(const std::string& tag) const {
    qirhost::store::EventFilter filter;
    filter.tag = tag;
    std::vector<std::string> kinds;
    for (const auto& event : qirhost::store::open_store_to_read(files)->events(filter, {}))
      kinds.push_back(qirhost::plant::event_kind_name(event.kind));
    return kinds;
  }
  std::size_t samples(std::int64_t device_id) const {
    return qirhost::store::open_store_to_read(files)
        ->read(device_id, {"loop_current"}, std::nullopt, std::nullopt)
        .rows.size();
  }

  qirhost::store::Location files;
};

// A plant file of devices from several served plants, polled every 0.2 s.
std::filesystem::path plant_file(const std::filesystem::path& folder,
                                 const std::vector<qirhost::plant::PlantDevice>& devices) {
  qirhost::plant::Plant plant;
  plant.poll_interval = 0.2;
  plant.devices = devices;
  const auto file = folder / "plant.json";
  qirhost::plant::write_plant(file, plant);
  return file;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Three devices at polling addresses 1 to 3 behind one port: a fault, a device gone silent and back, each
// said of that device alone and kept under its own device id.
TEST(MonitorLinks, DevicesOnAMultidropLoopAreJudgedApart) {
  ServedPlant loop(PlantServing{.devices = 3, .multidrop = true});
  ASSERT_EQ(loop.url(1), loop.url(3)) << "one port for the loop";
  ASSERT_EQ(loop.polling_address(3), 3);
  TempFolder folder;
  const Records records(folder);
  MonitorRun monitor(with({"--plant", loop.plant_file(folder.path(), {1, 2, 3}).string()}, records.args()));
  ASSERT_TRUE(monitor.says("watching 3 devices on 1 link"));

  // Device 2 is served failing and device 3 needing maintenance: each verdict is its own device's.
  EXPECT_TRUE(monitor.shows("FT-0002 verdict FT-0002: Failure"));
  loop.control({{"op", "set_status"}, {"device", 1}, {"byte", "device_status"}, {"bits", "0x80"}});
  EXPECT_TRUE(monitor.shows("FT-0001 verdict FT-0001: Failure"));
  loop.control({{"op", "silent"}, {"device", 3}});
  EXPECT_TRUE(monitor.shows("FT-0003 lost FT-0003: lost, 3 polls in a row without an answer"));
  loop.control({{"op", "back"}, {"device", 3}});
  EXPECT_TRUE(monitor.shows("FT-0003 back FT-0003: answers again at " + loop.url(3) + " polling address 3"));
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("FT-0001 lost")));
  EXPECT_THAT(run.out, Not(HasSubstr("FT-0002 lost")));

  EXPECT_THAT(records.kinds("FT-0001"), ElementsAre("verdict"));
  EXPECT_THAT(records.kinds("FT-0002"), ElementsAre("verdict"));
  EXPECT_THAT(records.kinds("FT-0003"), testing::IsSupersetOf({"lost", "back"}));
  for (std::int64_t id : {0x100001, 0x100002, 0x100003}) EXPECT_GT(records.samples(id), 0u) << id;
  // Command 3's unit codes kept as the host shows the units (flow in Cum/h), as a trend keeps them; the
  // history reads them back by the names the monitor keeps.
  const auto kept = qirhost::store::open_store_to_read(records.files)
                        ->read(0x100002, {"PV", "loop_current"}, std::nullopt, std::nullopt);
  EXPECT_THAT(kept.units, ElementsAre("Cum/h", "mA"));
  const auto history = qirtest::qirhost({"history", "--history", records.files.history_file, "--device-id",
                                         std::to_string(0x100002), "PV", "loop_current"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_THAT(history.out, HasSubstr("time,PV,loop_current\n"));
}

// A gateway process killed (its port refuses connections) and started again on the same port: its device
// lost, then back with what the new process serves; the device on the other link watched throughout.
TEST(MonitorLinks, AGatewayThatGoesAwayAndComesBackLeavesTheOtherLinksAlone) {
  auto& plant = served_plant();
  std::optional<ServedPlant> gateway(std::in_place, PlantServing{.devices = 1});
  const std::string url = gateway->url(1);
  const std::string port = url.substr(url.rfind(':') + 1);
  TempFolder folder;
  const Records records(folder);
  gateway->control({{"op", "set_status"}, {"device", 1}, {"byte", "device_status"}, {"bits", "0x80"}});
  MonitorRun monitor(
      with({"--plant", plant_file(folder.path(), {gateway->plant_device(1), plant.plant_device(5)}).string()},
           records.args()));
  ASSERT_TRUE(monitor.started());
  ASSERT_TRUE(monitor.shows("FT-0001 verdict FT-0001: Failure")) << "the gateway's device is watched";

  gateway->kill();
  EXPECT_TRUE(monitor.shows("FT-0001 lost FT-0001: lost, 3 polls in a row without an answer"));
  plant.control({{"op", "set_status"}, {"device", 5}, {"byte", "device_status"}, {"bits", "0x80"}});
  EXPECT_TRUE(monitor.shows("FT-0005 verdict FT-0005: Failure")) << "the other link is polled meanwhile";
  plant.control({{"op", "clear_status"}, {"device", 5}, {"byte", "device_status"}, {"bits", "0x80"}});
  EXPECT_TRUE(monitor.shows("FT-0005 verdict FT-0005: OK (was Failure)"));

  gateway.emplace(PlantServing{.devices = 1, .hart_ip = "127.0.0.1:" + port});
  ASSERT_EQ(gateway->url(1), url);
  EXPECT_TRUE(monitor.shows("FT-0001 back FT-0001: answers again at " + url, 15s));
  EXPECT_TRUE(monitor.shows("FT-0001 verdict FT-0001: OK (was Failure)")) << "the restarted gateway's state";
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("FT-0005 lost")));

  EXPECT_THAT(records.kinds("FT-0001"), ElementsAre("verdict", "lost", "back", "verdict"));
  EXPECT_THAT(records.kinds("FT-0005"), ElementsAre("verdict", "verdict"));
}

// A device that takes 0.6 s over each answer (a long line, a busy gateway) beside a quick one on another
// link: the quick one is polled at its own interval meanwhile, and the slow one is not taken for lost.
TEST(MonitorLinks, ASlowDeviceDoesNotHoldUpAnotherLinksDevices) {
  auto& plant = served_plant();
  ServedPlant slow(
      PlantServing{.devices = 1, .extra = {"--sim-delay", "0=600", "--sim-delay", "48=600", "--sim-delay", "3=600"}});
  TempFolder folder;
  const Records records(folder);
  MonitorRun monitor(with({"--plant", plant_file(folder.path(), {slow.plant_device(1), plant.plant_device(6)}).string(),
                           "--timeout", "2000"},
                          records.args()));
  ASSERT_TRUE(monitor.started());
  std::this_thread::sleep_for(2500ms);
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("lost")));

  // A poll of the slow device takes three answers, 1.8 s: one or two of them while the quick one at 0.2 s
  // had a dozen, had the slow one's waits not been spent polling it.
  const std::size_t slow_polls = records.samples(0x100001), quick_polls = records.samples(0x100006);
  EXPECT_GE(slow_polls, 1u);
  EXPECT_GT(quick_polls, 3 * slow_polls + 2) << slow_polls << " slow polls";
}

// --gap keeps that long between two requests on a link: the loop's two devices, polled every 0.2 s, get
// a poll (three requests) at most every 0.9 s between them, not ten a second; a gap out of range is refused.
TEST(MonitorLinks, AGapBetweenRequestsPacesTheLink) {
  ServedPlant loop(PlantServing{.devices = 2, .multidrop = true});
  TempFolder folder;
  const Records records(folder);
  const std::string file = loop.plant_file(folder.path(), {1, 2}).string();
  const auto refused = qirtest::qirhost(with({"monitor", "--plant", file, "--gap", "-1"}, records.args()));
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("--gap"));

  MonitorRun monitor(with({"--plant", file, "--gap", "300"}, records.args()));
  ASSERT_TRUE(monitor.says("watching 2 devices on 1 link"));
  std::this_thread::sleep_for(2s);
  const auto run = monitor.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  const std::size_t polls = records.samples(0x100001) + records.samples(0x100002);
  EXPECT_GE(polls, 1u);
  EXPECT_LE(polls, 4u) << "three requests with 0.3 s between each: 0.9 s a poll at least, not 0.2 s";
}

}  // namespace
