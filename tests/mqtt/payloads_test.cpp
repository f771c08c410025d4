// The topics and JSON payloads as docs/mqtt.md gives them: subscribers in the plant read these names.
#include "tools/qirhost/engine/mqtt/payloads.h"

#include <gtest/gtest.h>

#include "tools/qirhost/engine/mqtt/topics.h"

namespace {

using nlohmann::json;
using qirhost::plant::DeviceRef;

TEST(Topics, ATagIsOneLevelWhateverItHolds) {
  const std::pair<const char*, const char*> cases[] = {
      {"FT-101", "FT-101"},
      {"ft_1.a~b", "ft_1.a~b"},
      {"FT/101", "FT%2F101"},
      {"FT+1#2", "FT%2B1%232"},
      {"FT 101", "FT%20101"},
      {"50%", "50%25"},
      {"$SYS", "%24SYS"},
      {"\x01", "%01"},
      {"Durchfluß", "Durchflu%C3%9F"},
      {"", ""},
  };
  for (const auto& [tag, level] : cases) EXPECT_EQ(qirhost::mqtt::topic_level(tag), level) << tag;
  EXPECT_EQ(qirhost::mqtt::device_events_topic("plant/north", "FT/101"), "plant/north/devices/FT%2F101/events");
  EXPECT_EQ(qirhost::mqtt::device_status_topic("qirhost", "FT-101"), "qirhost/devices/FT-101/status");
  EXPECT_EQ(qirhost::mqtt::plant_events_topic("qirhost"), "qirhost/plant/events");
}

DeviceRef known_device() { return DeviceRef{"FT-101", "North", "hart-ip://127.0.0.1:5094", 3, 0x3e, 0x52, 123456}; }

TEST(Payloads, AnEventCarriesEveryFieldUnderItsName) {
  qirhost::plant::Event event;
  event.id = 42;
  event.time = "2027-01-05T04:30:00.123Z";
  event.kind = qirhost::plant::EventKind::kDrift;
  event.device = known_device();
  event.verdict = "OK";
  event.message = "FT-101: the configuration differs from the approved one";
  event.details = {{"values", json::array({{{"variable", "flow_unit"}, {"approved", "m3/h"}, {"device", "l/s"}}})}};
  event.host = "ws-7";
  EXPECT_EQ(qirhost::mqtt::event_json(event), json::parse(R"({
    "format": "qirhost.event/1", "id": 42, "time": "2027-01-05T04:30:00.123Z", "kind": "drift",
    "device": {"tag": "FT-101", "area": "North", "link": "hart-ip://127.0.0.1:5094", "polling_address": 3,
               "manufacturer_id": 62, "device_type": 82, "device_id": 123456},
    "verdict": "OK", "previous": "", "message": "FT-101: the configuration differs from the approved one",
    "details": {"values": [{"variable": "flow_unit", "approved": "m3/h", "device": "l/s"}]}, "host": "ws-7"})"));
}

TEST(Payloads, ADeviceThatNeverAnsweredHasNoIdentityNotAZeroOne) {
  qirhost::plant::DeviceStatus status;
  status.device.tag = "FT-102";
  status.time = "2027-01-05T04:30:00.000Z";
  EXPECT_EQ(qirhost::mqtt::status_json(status), json::parse(R"({
    "format": "qirhost.status/1",
    "device": {"tag": "FT-102", "area": "", "link": "", "polling_address": 0,
               "manufacturer_id": null, "device_type": null, "device_id": null},
    "verdict": "", "online": false, "last_seen": "", "time": "2027-01-05T04:30:00.000Z",
    "configuration_changed": false, "drift": false})"));
}

TEST(Payloads, ATextThatIsNoUtf8KeepsTheEvent) {
  qirhost::plant::Event event;
  event.device.tag = "FT-\xfc";  // Latin-1, as a device's long tag may hold it
  const auto text = qirhost::mqtt::payload_text(qirhost::mqtt::event_json(event));
  EXPECT_EQ(json::parse(text)["device"]["tag"], "FT-\xef\xbf\xbd");
}

}  // namespace
