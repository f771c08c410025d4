// `qirhost ui --plant FILE` as a script meets it: the plant's list and events over the API, guarded as the
// rest of the workbench's API (the token, the Host and Origin checks), its bounds, a fault a device reports
// found in the list and in the store's events, each device's workbench under /devices/N/, and the options
// that make no sense with a plant refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/monitor/monitor_fixture.h"
#include "tests/qirhost_ui/workbench_server.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;

// Starts a real workbench process on a plant file and checks what it answers over HTTP: the
// plant's list, its events and each device's own workbench. start() writes the plant file into the
// test's own folder and hands over the running server, and polled() then waits until the
// background polling has reached all the devices. The devices themselves belong to served_plant(),
// outside the workbench process, so a fault set there has to be taken back by the test that set
// it. The last test runs the program directly, because it is expected to refuse its options and
// end.
class PlantList : public ::testing::Test {
 protected:
  // Devices 1 (as it leaves the factory) and 2 (Failure) of the served plant; device 11 takes the faults.
  WorkbenchServer start(std::vector<std::string> extra = {}) {
    // The order here fixes the positions the tests use: device 2 is index 1 and /devices/1/,
    // device 11 is index 2, and /devices/3/ lies past the end.
    const auto file = served_plant().plant_file(folder_.path(), {1, 2, 11});
    std::vector<std::string> args{"--plant", file.string(), "--audit", (folder_.path() / "audit.db").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return WorkbenchServer(args);
  }

  // The list once every device has answered a poll.
  static Json polled(const WorkbenchServer& server) {
    for (int i = 0; i < 100; ++i) {
      Json list = server.get("/api/plant/devices");
      // An empty list must not count as polled: the loop below would then have nothing to turn
      // `all` false.
      bool all = list["devices"].is_array() && !list["devices"].empty();
      for (const auto& device : list["devices"]) all = all && device["online"] == true;
      if (all) return list;
      std::this_thread::sleep_for(50ms);
    }
    // After 100 tries with pauses of 50 ms, at least five seconds, the caller gets null instead of
    // a half-polled list.
    return Json();
  }

  // Made anew for each test, so the audit database starts out without another test's events; it
  // outlives the server, which is a local of the test body.
  TempFolder folder_;
};

TEST_F(PlantList, ListsTheDevicesInThePlantFilesOrderEachWithItsVerdictAndView) {
  WorkbenchServer server = start();
  ASSERT_GT(server.port, 0) << server.first_line;
  const Json list = polled(server);
  ASSERT_EQ(list["devices"].size(), 3u) << list.dump();
  const auto& failing = list["devices"][1];
  EXPECT_EQ(failing["device"]["tag"], "FT-0002");
  EXPECT_EQ(failing["device"]["link"], served_plant().url(2));
  EXPECT_EQ(failing["device"]["polling_address"], 0);
  EXPECT_EQ(failing["verdict"], "Failure");
  EXPECT_EQ(failing["drift"], false);
  EXPECT_FALSE(failing["last_seen"].get<std::string>().empty());
  // The view counts positions from 0, not device numbers: device 2 stands second in the file,
  // hence 1.
  EXPECT_EQ(failing["view"], "/devices/1/");
  EXPECT_EQ(list["devices"][0]["verdict"], "OK");
}

TEST_F(PlantList, AFaultIsInTheListAndInTheStoresEventsNewestFirst) {
  WorkbenchServer server = start();
  // The message expected below says "was OK", so device 11 has to be polled once in good order
  // before the fault is set.
  ASSERT_FALSE(polled(server).is_null());
  served_plant().control({{"op", "set_status"}, {"device", 11}, {"byte", "device_status"}, {"bits", "0x80"}});
  Json events;
  for (int i = 0; i < 100; ++i) {
    events = server.get("/api/plant/events?limit=2");
    // If the message never comes, the loop runs out with the last answer in `events`, and the
    // assertions below print it.
    if (!events["events"].empty() && events["events"][0]["message"] == "FT-0011: Failure (was OK)") break;
    std::this_thread::sleep_for(50ms);
  }
  // Cleared before the assertions, since a failing ASSERT leaves the test at once and the bit
  // would stay set on device 11.
  served_plant().control({{"op", "clear_status"}, {"device", 11}, {"byte", "device_status"}, {"bits", "0x80"}});
  ASSERT_EQ(events["events"].size(), 2u) << events.dump();
  EXPECT_EQ(events["events"][0]["message"], "FT-0011: Failure (was OK)");
  EXPECT_EQ(events["events"][0]["kind"], "verdict");
  EXPECT_GT(events["events"][0]["id"], events["events"][1]["id"]) << "newest first";
  EXPECT_EQ(server.get("/api/plant/devices")["devices"][2]["verdict"], "Failure");
}

TEST_F(PlantList, IsGuardedAsTheRestOfTheApi) {
  WorkbenchServer server = start({"--token"});
  ASSERT_FALSE(server.token.empty()) << server.first_line;
  struct Case {
    const char* path;
    httplib::Headers headers;
    int status;
  };
  const std::string host = server.host();
  const std::string bearer = "Bearer " + server.token;
  const std::vector<Case> cases{
      {"/api/plant/devices", {}, 401},
      {"/api/plant/events", {{"Authorization", "Bearer wrong"}}, 401},
      {"/api/plant/devices", {{"Authorization", bearer}}, 200},
      {"/api/plant/events?limit=5", {{"Authorization", bearer}}, 200},
      {"/devices/0/api/status", {}, 401},
      {"/api/plant/devices",
       {{"Authorization", bearer}, {"Host", "rebound.example:" + std::to_string(server.port)}},
       403},
      {"/api/plant/devices", {{"Authorization", bearer}, {"Origin", "http://elsewhere.example"}}, 403},
      {"/api/plant/events?limit=1001", {{"Authorization", bearer}}, 400},
      {"/api/plant/events?limit=lots", {{"Authorization", bearer}}, 400},
      {"/devices/3/api/identity", {{"Authorization", bearer}}, 404},
      // The one device's workbench is not there: each device has its own.
      {"/api/identity", {{"Authorization", bearer}}, 404},
      {"/devices/1/api/status", {{"Authorization", bearer}}, 200},
  };
  for (const auto& c : cases) {
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(30, 0);
    httplib::Headers headers = c.headers;
    // The headers are a multimap: adding the Host without asking would put a second one beside the
    // foreign Host of the 403 row.
    if (!headers.count("Host")) headers.emplace("Host", host);
    auto answer = client.Get(c.path, headers);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, c.status) << c.path << " " << answer->body;
  }
}

TEST_F(PlantList, EachDeviceHasItsOwnWorkbenchOnItsOwnLink) {
  WorkbenchServer server = start();
  const Json first = server.get("/devices/0/api/identity");
  const Json second = server.get("/devices/1/api/identity");
  EXPECT_EQ(first["link"], served_plant().url(1));
  EXPECT_EQ(first["tag"], "FT-0001");
  EXPECT_EQ(second["tag"], "FT-0002");
  EXPECT_EQ(server.get("/devices/1/api/status")["verdict"], "Failure");
  EXPECT_EQ(server.get("/devices/0/api/status")["verdict"], "OK");
  auto page = server.client().Get("/devices/1");
  ASSERT_TRUE(page);
  // The slash matters to a browser: relative links of a page at /devices/1 would resolve under
  // /devices/, not under the device.
  EXPECT_EQ(page->status, 303);
  EXPECT_EQ(page->get_header_value("Location"), "/devices/1/");
}

TEST_F(PlantList, RefusesDeviceOptionsBesideThePlant) {
  const auto file = served_plant().plant_file(folder_.path(), {1});
  // Port 0 would let the system pick a free port, but the options are refused, so the run ends by
  // itself with status 2.
  const ProgramRun run =
      qirhost({"ui", "--listen", "127.0.0.1:0", "--plant", file.string(), "--device", served_plant().url(1)});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--plant lists the devices: no device options"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qirtest
