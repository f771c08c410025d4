// The plant file: what is written reads back as the same plant and the same bytes, a malformed file is
// refused naming the file, the device (index and tag), the field and what was expected, and a plant that
// could not be read back is never written.
#include "tools/qirhost/engine/plant/plant_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirtest {
namespace {

using qirhost::plant::Plant;
using qirhost::plant::PlantDevice;
using ::testing::HasSubstr;

// The two devices take opposite sides of most optional fields: the first has an area, an approved
// data set, its own interval of 2.5 seconds and monitor set, while the second has empty texts, no
// interval, monitor off and not_found set. A field the writer drops or the reader ignores
// therefore shows up as a difference in at least one of them.
Plant two_devices() {
  Plant plant;
  plant.poll_interval = 5;
  // The values go in by position, so their order must follow the members of PlantDevice. Area and
  // approved are both texts and the last two values are both flags, so swapping such a pair would
  // still compile and only change what the tests check.
  PlantDevice ours{"FT-101",
                   "hart-ip://127.0.0.1:5094",
                   0,
                   "Unit 3",
                   "approved/FT-101.json",
                   2.5,
                   qirhost::plant::ScannedIdentity{126, 82, 1193046},
                   true,
                   false};
  PlantDevice other{
      "PT-7", "serial:/dev/ttyUSB0", 3, "", "", std::nullopt, qirhost::plant::ScannedIdentity{38, 5, 7}, false, true};
  plant.devices = {ours, other};
  return plant;
}

TEST(PlantFile, WrittenReadsBackAsTheSamePlantAndTheSameBytes) {
  const Plant plant = two_devices();
  const std::string text = qirhost::plant::plant_text(plant);
  // The second argument is the name that goes in front of error messages. The text comes from
  // memory, so no plant.json has to exist here.
  const Plant read = qirhost::plant::plant_from_text(text, "plant.json");
  EXPECT_EQ(read, plant);
  // Equal plants alone would not show a text that changes its form each time it is rewritten, so
  // the text is compared after a second pass as well.
  EXPECT_EQ(qirhost::plant::plant_text(read), text);
  TempFolder folder;
  qirhost::plant::write_plant(folder.path() / "plant.json", plant);
  EXPECT_EQ(qirhost::plant::read_plant(folder.path() / "plant.json"), plant);
}

// The form docs/plant.md shows: keys in a fixed order, what a device lacks left out, whole seconds as whole
// numbers.
TEST(PlantFile, HasTheDocumentedForm) {
  Plant plant;
  // Area, approved, the interval, the identity and a false not_found are all lacking here, and
  // none of their keys may appear in the text. Polling address 0 and monitor are written all the
  // same, although a file without the monitor key also reads as true.
  plant.devices.push_back({"FT-101", "sim", 0, "", "", std::nullopt, std::nullopt, true, false});
  // The whole text is compared, so the indentation of one space a level, the order of the keys and
  // the newline at the end all count. The interval of 10 comes from a Plant whose poll_interval
  // was never set.
  EXPECT_EQ(qirhost::plant::plant_text(plant),
            "{\n"
            " \"format\": \"qirhost-plant\",\n"
            " \"version\": 1,\n"
            " \"poll_interval\": 10,\n"
            " \"devices\": [\n"
            "  {\n"
            "   \"tag\": \"FT-101\",\n"
            "   \"link\": \"sim\",\n"
            "   \"polling_address\": 0,\n"
            "   \"monitor\": true\n"
            "  }\n"
            " ]\n"
            "}\n");
}

TEST(PlantFile, AFileWithoutDefaultsTakesThePlantsInterval) {
  const Plant plant = qirhost::plant::plant_from_text(
      R"({"format": "qirhost-plant", "version": 1, "devices": [{"tag": "A", "link": "sim", "polling_address": 0},
          {"tag": "B", "link": "sim", "polling_address": 1, "poll_interval": 30}]})",
      "plant.json");
  // Neither the file nor device A names an interval, so the lookup falls through both levels to
  // the built-in default.
  EXPECT_EQ(plant.interval_of(plant.devices[0]), qirhost::plant::kDefaultPollInterval);
  // A device's own interval goes before the plant's, so B is polled every 30 seconds whatever the
  // rest of the plant uses.
  EXPECT_EQ(plant.interval_of(plant.devices[1]), 30);
  EXPECT_TRUE(plant.devices[0].monitor);
}

TEST(PlantFile, TheApprovedDataSetIsFoundBesideThePlantFile) {
  const Plant plant = two_devices();
  // The relative name is joined to the folder of the plant file, not to the working directory:
  // /plants/north/plant.json and approved/FT-101.json give /plants/north/approved/FT-101.json. The
  // test creates neither file, so the answer has to come from the paths alone.
  EXPECT_EQ(qirhost::plant::approved_data_set("/plants/north/plant.json", plant.devices[0]),
            std::filesystem::path("/plants/north/approved/FT-101.json"));
  // A device without an approved data set gives an empty path. Joining the empty name to the
  // folder would give /plants/north/ instead, which a caller could take for a data set.
  EXPECT_EQ(qirhost::plant::approved_data_set("/plants/north/plant.json", plant.devices[1]), std::filesystem::path());
}

struct MalformedCase {
  // This becomes the last part of the test's name, so it must be unique among the cases and hold
  // only characters GoogleTest accepts there, with no spaces or hyphens.
  const char* name;
  const char* devices;  // the devices list, inside a file that is otherwise right; or a whole document
  // The complete text of the error, including the file name in front, since the test compares for
  // equality and not for a part of it.
  const char* message;
  bool whole = false;
};

class MalformedPlantFile : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPlantFile, IsRefusedSayingWhereAndWhat) {
  const auto& c = GetParam();
  // A case that is not whole supplies only the list, so "[3]" becomes a document with the right
  // format and version whose devices value is [3]. That leaves the list as the one thing that can
  // be refused.
  const std::string text =
      c.whole ? c.devices : std::string(R"({"format": "qirhost-plant", "version": 1, "devices": )") + c.devices + "}";
  // The message is to be compared, so the error is caught by hand. If nothing is thrown,
  // ADD_FAILURE reports the text that was accepted; an exception of another type leaves the test
  // body and fails the test too.
  try {
    qirhost::plant::plant_from_text(text, "north/plant.json");
    ADD_FAILURE() << "taken: " << text;
  } catch (const qirhost::plant::PlantFileError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

// The pieces are joined as adjacent string literals, so the argument must itself be a literal and
// must begin with a comma. DEVICE(", \"area\": 3") gives a list of one valid device with "area": 3
// after its polling address.
#define DEVICE(fields) "[{\"tag\": \"FT-101\", \"link\": \"sim\", \"polling_address\": 0" fields "}]"

// A device is named by its index alone until its tag has been read as a text, and by index and tag
// afterwards: a tag of 101 gives devices[0], an empty one devices[0] (tag ""). The limits are
// tried one step beyond: 64 after 63, and 16777216, which is 2 to the power 24, after 16777215.
// Where two devices clash, the later one is blamed and the earlier one named as the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPlantFile,
    ::testing::Values(
        MalformedCase{"NoJson", "plant", "north/plant.json: not a JSON document: syntax error at line 1, column 1",
                      true},
        MalformedCase{"CutShort", "{\"format\": ",
                      "north/plant.json: format: the text ends before the JSON does at line 1, column 12", true},
        MalformedCase{"NoObject", "[]", "north/plant.json: expected a JSON object, found array", true},
        MalformedCase{"OtherFormat", R"({"format": "qirhost-dataset", "version": 1, "devices": []})",
                      "north/plant.json: format: expected \"qirhost-plant\", found string \"qirhost-dataset\"", true},
        MalformedCase{"NewerVersion", R"({"format": "qirhost-plant", "version": 2, "devices": []})",
                      "north/plant.json: version: version 2 is not one this qirhost reads (it reads version 1)", true},
        MalformedCase{"NoDevices", R"({"format": "qirhost-plant", "version": 1})", "north/plant.json: devices: missing",
                      true},
        MalformedCase{"PlantIntervalZero",
                      R"({"format": "qirhost-plant", "version": 1, "poll_interval": 0, "devices": []})",
                      "north/plant.json: poll_interval: expected seconds from 0.1 to 86400, found number 0", true},
        MalformedCase{"UnknownTopKey", R"({"format": "qirhost-plant", "version": 1, "device": []})",
                      "north/plant.json: device: unknown key (a typing error would be lost)", true},
        MalformedCase{"DevicesNoList", "{}", "north/plant.json: devices: expected a list of devices, found object"},
        MalformedCase{"DeviceNoObject", "[3]", "north/plant.json: devices[0]: expected an object, found number 3"},
        MalformedCase{"NoTag", R"([{"link": "sim", "polling_address": 0}])",
                      "north/plant.json: devices[0]: tag: missing"},
        MalformedCase{"EmptyTag", R"([{"tag": "", "link": "sim", "polling_address": 0}])",
                      "north/plant.json: devices[0] (tag \"\"): tag: expected a text of 1 to 32 characters without "
                      "control characters, found string \"\""},
        MalformedCase{"TagNoText", R"([{"tag": 101, "link": "sim", "polling_address": 0}])",
                      "north/plant.json: devices[0]: tag: expected a text, found number 101"},
        MalformedCase{"NoLink", R"([{"tag": "FT-101", "polling_address": 0}])",
                      "north/plant.json: devices[0] (tag \"FT-101\"): link: missing"},
        MalformedCase{"BadLink", R"([{"tag": "FT-101", "link": "http://plant", "polling_address": 0}])",
                      "north/plant.json: devices[0] (tag \"FT-101\"): link: expected sim, hart-ip://HOST:PORT, "
                      "hart-ip+udp://HOST:PORT or serial:/dev/TTY, found \"http://plant\""},
        MalformedCase{"AddressBeyond63", R"([{"tag": "FT-101", "link": "sim", "polling_address": 64}])",
                      "north/plant.json: devices[0] (tag \"FT-101\"): polling_address: expected a whole number from 0 "
                      "to 63, found number 64"},
        MalformedCase{"AddressText", R"([{"tag": "FT-101", "link": "sim", "polling_address": "1"}])",
                      "north/plant.json: devices[0] (tag \"FT-101\"): polling_address: expected a whole number from 0 "
                      "to 63, found string \"1\""},
        MalformedCase{"IntervalText", DEVICE(", \"poll_interval\": \"10 s\""),
                      "north/plant.json: devices[0] (tag \"FT-101\"): poll_interval: expected seconds from 0.1 to "
                      "86400, found string \"10 s\""},
        MalformedCase{"AreaNumber", DEVICE(", \"area\": 3"),
                      "north/plant.json: devices[0] (tag \"FT-101\"): area: expected a text, found number 3"},
        MalformedCase{"ApprovedEmpty", DEVICE(", \"approved\": \"\""),
                      "north/plant.json: devices[0] (tag \"FT-101\"): approved: expected the data set's file name, "
                      "found an empty text"},
        MalformedCase{"IdentityWithoutId", DEVICE(", \"identity\": {\"manufacturer_id\": 126, \"device_type\": 82}"),
                      "north/plant.json: devices[0] (tag \"FT-101\"): identity.device_id: missing"},
        MalformedCase{
            "DeviceIdBeyond24Bits",
            DEVICE(", \"identity\": {\"manufacturer_id\": 126, \"device_type\": 82, \"device_id\": 16777216}"),
            "north/plant.json: devices[0] (tag \"FT-101\"): identity.device_id: expected a whole number "
            "from 0 to 16777215, found number 16777216"},
        MalformedCase{"MonitorText", DEVICE(", \"monitor\": \"yes\""),
                      "north/plant.json: devices[0] (tag \"FT-101\"): monitor: expected true or false, found string "
                      "\"yes\""},
        MalformedCase{
            "MisspeltKey", DEVICE(", \"aera\": \"Unit 3\""),
            "north/plant.json: devices[0] (tag \"FT-101\"): aera: unknown key (a typing error would be lost)"},
        MalformedCase{"TagTwice",
                      R"([{"tag": "FT-101", "link": "sim", "polling_address": 0},
                          {"tag": "FT-101", "link": "sim", "polling_address": 1}])",
                      "north/plant.json: devices[1] (tag \"FT-101\"): tag: the tag of devices[0] too; each device "
                      "needs a tag of its own"},
        MalformedCase{"TwoAtOneAddress",
                      R"([{"tag": "FT-101", "link": "hart-ip://10.0.0.5:5094", "polling_address": 2},
                          {"tag": "FT-102", "link": "hart-ip://10.0.0.5:5094", "polling_address": 2}])",
                      "north/plant.json: devices[1] (tag \"FT-102\"): polling_address: devices[0] is at "
                      "hart-ip://10.0.0.5:5094 polling address 2 already; one device answers at one address of a "
                      "link"},
        // One HART-IP server answers over TCP and UDP on its port (5094 when the link names none).
        MalformedCase{"TwoAtOneAddressThroughTcpAndUdp",
                      R"([{"tag": "FT-101", "link": "hart-ip://10.0.0.5", "polling_address": 2},
                          {"tag": "FT-102", "link": "hart-ip+udp://10.0.0.5:5094", "polling_address": 2}])",
                      "north/plant.json: devices[1] (tag \"FT-102\"): polling_address: devices[0] is at "
                      "hart-ip://10.0.0.5 polling address 2 already; one device answers at one address of a "
                      "link"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(PlantFile, AFileThatCannotBeReadIsNamed) {
  TempFolder folder;
  try {
    // The folder is new and empty, so opening the file fails before any JSON is looked at. That
    // failure must arrive as the same error type as a malformed file, with the full path in its
    // text.
    qirhost::plant::read_plant(folder.path() / "none.json");
    ADD_FAILURE();
  } catch (const qirhost::plant::PlantFileError& error) {
    EXPECT_THAT(error.what(), HasSubstr((folder.path() / "none.json").string()));
  }
}

// A plant that would not read back (a tag twice) is refused before anything is written: the file is as it was.
TEST(PlantFile, APlantThatWouldNotReadBackIsNotWritten) {
  TempFolder folder;
  const auto file = folder.path() / "plant.json";
  // This first write has to succeed, because the refused one is judged by whether it leaves these
  // contents alone.
  qirhost::plant::write_plant(file, two_devices());
  const std::string before = qirhost::read_whole(file, 1 << 20);
  Plant doubled = two_devices();
  // Both devices are now FT-101. Their links still differ, so the repeated tag is the only rule
  // this plant breaks.
  doubled.devices[1].tag = doubled.devices[0].tag;
  EXPECT_THROW(qirhost::plant::write_plant(file, doubled), qirhost::plant::PlantFileError);
  EXPECT_EQ(qirhost::read_whole(file, 1 << 20), before);
  // The distance from the first directory entry to a default-made end iterator is the number of
  // entries, and 1 means that plant.json is alone in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace qirtest
