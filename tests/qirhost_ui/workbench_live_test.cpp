// The workbench keeps the page honest: the header shows the header menu and the live process values, every
// value says when it was read, the refresh settings are the host's own, and a read again of a device that
// is gone (502) or silent (504) is an error with the reason, never the old values as fresh; those keep the
// time they were read. A real `qirhost ui` process, on the simulated device or on one served over HART-IP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/qirhost_ui/workbench_server.h"
#include "tests/support/served_device.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

const Json* named(const Json& entries, const std::string& name) {
  for (const auto& entry : entries) {
    if (entry.value("name", "") == name) return &entry;
    if (entry.contains("entries"))
      if (const Json* found = named(entry["entries"], name)) return found;
  }
  return nullptr;
}

TEST(WorkbenchLive, TheHeaderShowsItsMenuAndTheLiveValuesEachWithItsReadTime) {
  WorkbenchServer server({"--no-audit"});
  const Json identity = server.get("/api/identity");
  const Json& header = identity["header"];
  // The header menu's entries first, then the live values it lacks: percent of range and totaliser.
  for (const char* name : {"flow_value", "flow_analog_value", "flow_percent_range", "flow_totalisator"}) {
    const Json* value = named(header, name);
    ASSERT_NE(value, nullptr) << name << " " << header.dump();
    EXPECT_EQ((*value)["live"], true) << name;
    EXPECT_TRUE((*value)["raw"].is_number()) << name;
    EXPECT_FALSE((*value)["unit"].get<std::string>().empty()) << name;
    EXPECT_TRUE((*value)["read_at"].is_string()) << name;
  }
  ASSERT_NE(named(header, "header_status"), nullptr) << header.dump();
  EXPECT_EQ((*named(header, "tag"))["live"], false);
  EXPECT_EQ(header[0]["name"], "device_type");
  EXPECT_EQ(identity["refresh"],
            (Json{{"dynamic", 5.0}, {"static", 300.0}, {"given", false}, {"static_given", false}}));
  EXPECT_TRUE(identity["link_state"]["lost_since"].is_null()) << identity["link_state"].dump();

  // A value read from the device says when; one the host holds itself was never read.
  const Json connection = server.get("/api/menus/__QIR__connection_menu");
  EXPECT_THAT((*named(connection["entries"], "tag"))["read_at"].get<std::string>(), HasSubstr("T"));
  const Json* dynamic = named(connection["entries"], "__QIR__DynAvailTime");
  ASSERT_NE(dynamic, nullptr) << connection.dump();
  EXPECT_EQ((*dynamic)["raw"], 5);
  EXPECT_TRUE((*dynamic)["read_at"].is_null());
}

TEST(WorkbenchLive, ARefreshPeriodOutsideItsRangeIsRefused) {
  struct Case {
    std::string option, period, bounds;
  };
  for (const Case& c : {Case{"--refresh", "0", "0.1 to 60"}, Case{"--refresh", "61", "0.1 to 60"},
                        Case{"--refresh", "soon", "0.1 to 60"}, Case{"--static-refresh", "0", "0.1 to 3600"},
                        Case{"--static-refresh", "3601", "0.1 to 3600"}}) {
    const ProgramRun run = qirhost({"ui", "--listen", "127.0.0.1:0", c.option, c.period});
    EXPECT_EQ(run.status, 2) << c.option << " " << c.period;
    EXPECT_THAT(run.err, HasSubstr(c.option + ": takes " + c.bounds + " seconds, not " + c.period));
  }
}

// Another client changes a static value on the served device; while a page listens the workbench reads it
// again at the static period, tells the pages, and the menu shows the new value with its new read time.
TEST(WorkbenchLive, AStaticValueChangedOnTheDeviceShowsAfterTheStaticPeriod) {
  Served device(false);
  WorkbenchServer server({"--no-audit", "--device", device.url, "--static-refresh", "0.5"});
  EXPECT_EQ(server.get("/api/identity")["refresh"]["static"], 0.5);
  const std::string menu = "/api/menus/flow_root_analog_output";
  const Json before = *named(server.get(menu)["entries"], "flow_damping_value");
  const std::string wanted = before["raw"] == 4.0 ? "5" : "4";
  ASSERT_EQ(qirhost({"write", "flow_damping_value=" + wanted, "--device", device.url, "--no-audit"}).status, 0);

  std::string stream;
  const auto told = [&] {
    const auto at = stream.find("event: values");
    return at != std::string::npos && stream.find("flow_damping_value", at) != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto client = server.client();
  client.Get("/api/events", [&](const char* data, size_t length) {
    stream.append(data, length);
    return !told() && std::chrono::steady_clock::now() < deadline;
  });
  ASSERT_TRUE(told()) << stream;
  const Json after = *named(server.get(menu)["entries"], "flow_damping_value");
  EXPECT_EQ(after["raw"], std::stod(wanted)) << after.dump();
  EXPECT_NE(after["read_at"], before["read_at"]) << after.dump();
}

TEST(WorkbenchLive, TheRefreshSettingsAreCheckedKeptByTheHostAndNeverSent) {
  WorkbenchServer server({"--no-audit", "--refresh", "0.5"});
  EXPECT_EQ(server.get("/api/identity")["refresh"]["given"], true);
  int status = 0;
  Json answer = server.post("/api/write", {{"values", {{"__QIR__DynAvailTime", "0"}}}}, &status);
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(answer["results"][0]["outcome"], "kept");
  // The engineer's setting ends the program's: No Refresh.
  EXPECT_EQ(server.get("/api/identity")["refresh"],
            (Json{{"dynamic", 0.0}, {"static", 300.0}, {"given", false}, {"static_given", false}}));

  // Checked as the component checks it, and with a device value in the same write, both or neither.
  answer = server.post("/api/write", {{"values", {{"tag", "FT-7"}, {"__QIR__StaticAvailTime", "7"}}}}, &status);
  EXPECT_EQ(status, 422) << answer.dump();
  EXPECT_EQ(answer["name"], "__QIR__StaticAvailTime");
  EXPECT_EQ(server.post("/api/read", {{"names", {"tag"}}})["items"][0]["raw"], "FT-101");
  answer = server.post("/api/write", {{"values", {{"tag", "FT-7"}, {"__QIR__StaticAvailTime", "600"}}}}, &status);
  ASSERT_EQ(status, 200) << answer.dump();
  EXPECT_EQ(answer["results"][0]["outcome"], "confirmed");
  EXPECT_EQ(answer["results"][1]["outcome"], "kept");
  EXPECT_EQ(server.get("/api/identity")["refresh"]["static"], 600.0);
}

// The device goes away between two reads: the read again is 502 with the link's words, and what the host
// read before keeps its value and its time.
TEST(WorkbenchLive, AReadAgainOfADeviceThatIsGoneIs502AndKeepsWhatWasRead) {
  Served device(false);
  WorkbenchServer server({"--no-audit", "--device", device.url});
  int status = 0;
  const Json before = server.get("/api/menus/menuObserveTrend?fresh=1", &status);
  ASSERT_EQ(status, 200) << before.dump();
  const Json flow = *named(before["entries"], "flow_value");
  device.server.stop();

  Json answer = server.get("/api/menus/menuObserveTrend?fresh=1", &status);
  EXPECT_EQ(status, 502) << answer.dump();
  EXPECT_THAT(answer.value("error", ""), HasSubstr("connection refused"));
  EXPECT_TRUE(answer["link"]["lost_since"].is_string()) << answer.dump();
  answer = server.post("/api/read", {{"names", {"flow_value"}}}, &status);
  EXPECT_EQ(status, 502) << answer.dump();

  const Json held = server.get("/api/menus/menuObserveTrend", &status);
  ASSERT_EQ(status, 200) << held.dump();
  EXPECT_EQ((*named(held["entries"], "flow_value"))["raw"], flow["raw"]);
  EXPECT_EQ((*named(held["entries"], "flow_value"))["read_at"], flow["read_at"]);
  const Json identity = server.get("/api/identity");
  EXPECT_TRUE(identity["link_state"]["lost_since"].is_string()) << identity["link_state"].dump();
  EXPECT_EQ(identity["verdict"], "unknown");
}

TEST(WorkbenchLive, AReadAgainOfADeviceThatFellSilentIs504) {
  // The device answers its identification, then nothing.
  WorkbenchServer server({"--no-audit", "--sim-silent-after", "2"});
  int status = 0;
  const Json answer = server.get("/api/menus/menuObserveTrend?fresh=1", &status);
  EXPECT_EQ(status, 504) << answer.dump();
  EXPECT_THAT(answer.value("error", ""), HasSubstr("no answer"));
  EXPECT_EQ(answer["link"]["silent"], true);
  server.get("/api/status", &status);
  EXPECT_EQ(status, 504);
}

}  // namespace
}  // namespace qirtest
