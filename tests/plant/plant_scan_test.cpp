// `qirhost plant scan`: the plant file made from what answers on the links, any HART device listed and this
// device type's marked to be monitored; a scan onto an existing file keeps what the engineer added and marks
// what was not found again. The merge runs in this process; the program runs against served devices, the
// simulated one in its own process and a link that fails.
#include "tools/qirhost/engine/plant/plant_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/engine.h"
#include "tests/support/served_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_run.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirtest {
namespace {

using qirhost::plant::FoundDevice;
using qirhost::plant::LinkScanned;
using qirhost::plant::Plant;
using qirhost::plant::PlantDevice;
using ::testing::HasSubstr;

// Builds what a scan would report for one device. With ours false the device type changes from 82
// to 5 and described is cleared, while the manufacturer stays 126, so a strange device differs by
// its type and not by its maker. A tag of nullopt stands for a device that gave its identity but
// no tag.
FoundDevice found_at(const std::string& link, int address, std::optional<std::string> tag, std::uint32_t id,
                     bool ours = true) {
  FoundDevice found{link, address, {}};
  found.answer.identity.universal_revision = 5;
  found.answer.identity.manufacturer_id = 126;
  found.answer.identity.device_type = ours ? 82 : 5;
  found.answer.identity.device_id = id;
  found.answer.described = ours;
  found.answer.tag_answered = tag.has_value();
  found.answer.tag = std::move(tag);
  return found;
}

// This link spells out port 5094, which lets a later test reach the same place through a link that
// names no port.
const std::string kLine = "hart-ip://10.0.0.5:5094";
const std::string kOtherLine = "serial:/dev/ttyUSB0";

// The tests address these devices by index, so new ones belong at the end. Only the first two
// carry an identity, with device ids 1 and 2; the other two can be matched by link and address
// only.
Plant engineers_plant() {
  Plant plant;
  plant.poll_interval = 30;
  plant.devices = {
      {"FT-101", kLine, 0, "Unit 3", "approved/FT-101.json", 5, qirhost::plant::ScannedIdentity{126, 82, 1}, true},
      {"FT-102", kLine, 1, "Unit 3", "", std::nullopt, qirhost::plant::ScannedIdentity{126, 82, 2}, true},
      {"FT-140", kLine, 40, "Unit 4", "", std::nullopt, std::nullopt, true},       // beyond the addresses scanned
      {"PT-7", kOtherLine, 0, "Tank farm", "", std::nullopt, std::nullopt, true},  // a link not scanned
  };
  return plant;
}

TEST(PlantScanMerge, KeepsWhatTheEngineerAddedToADeviceFoundAgain) {
  // The arguments are the plant so far, the devices that answered, the links scanned and the first
  // and last address asked. In each merge test the number inside LinkScanned equals the number of
  // devices handed in.
  const auto scan = qirhost::plant::merge_scan(engineers_plant(), {found_at(kLine, 0, "FT-101", 1)},
                                               {LinkScanned{kLine, 1, ""}}, {0, 15});
  const PlantDevice& again = scan.plant.devices[0];
  EXPECT_EQ(again.area, "Unit 3");
  EXPECT_EQ(again.approved, "approved/FT-101.json");
  EXPECT_EQ(again.poll_interval, 5);
  EXPECT_FALSE(again.not_found);
  EXPECT_EQ(scan.plant.poll_interval, 30);
  // The result lists positions in plant.devices, not devices. Position 0 shows that the answer was
  // joined to the existing FT-101 instead of being appended as a fifth device.
  EXPECT_EQ(scan.found, (std::vector<std::size_t>{0}));
}

TEST(PlantScanMerge, MarksOnlyTheDevicesLookedForAndNotFound) {
  // Only kLine is scanned, from 0 to 15, and only address 0 answers. FT-102 at address 1 was
  // therefore asked and is missing, while address 40 and the serial line were never tried and
  // nothing can be said about them.
  const auto scan = qirhost::plant::merge_scan(engineers_plant(), {found_at(kLine, 0, "FT-101", 1)},
                                               {LinkScanned{kLine, 1, ""}}, {0, 15});
  // An assertion that stops the test, because the lines below index up to 3 and would read past
  // the end of a shorter list.
  ASSERT_EQ(scan.plant.devices.size(), 4u);
  EXPECT_TRUE(scan.plant.devices[1].not_found) << "FT-102: at an address scanned";
  EXPECT_EQ(scan.plant.devices[1].area, "Unit 3") << "kept as it was";
  EXPECT_FALSE(scan.plant.devices[2].not_found) << "FT-140: beyond the addresses scanned";
  EXPECT_FALSE(scan.plant.devices[3].not_found) << "PT-7: its link not scanned";
  EXPECT_EQ(scan.not_found_again, (std::vector<std::size_t>{1}));
  // Found again later, the mark goes.
  const auto later =
      qirhost::plant::merge_scan(scan.plant, {found_at(kLine, 1, "FT-102", 2)}, {LinkScanned{kLine, 1, ""}}, {1, 1});
  // The second merge starts from the plant the first one returned, so the mark is there to be
  // cleared, and it asks address 1 alone.
  EXPECT_FALSE(later.plant.devices[1].not_found);
}

// The plant file names the link in another form than the scan was given it: the same devices all the same.
TEST(PlantScanMerge, FindsADeviceAgainThroughALinkOfAnotherForm) {
  const auto scan = qirhost::plant::merge_scan(engineers_plant(), {found_at("hart-ip+udp://10.0.0.5", 0, "FT-101", 1)},
                                               {LinkScanned{"hart-ip+udp://10.0.0.5", 1, ""}}, {0, 1});
  ASSERT_EQ(scan.plant.devices.size(), 4u);
  EXPECT_EQ(scan.plant.devices[0].area, "Unit 3");
  // The entry stays, but its link takes the form used in the latest scan.
  EXPECT_EQ(scan.plant.devices[0].link, "hart-ip+udp://10.0.0.5");
  EXPECT_TRUE(scan.plant.devices[1].not_found) << "FT-102 was looked for on that link";
}

TEST(PlantScanMerge, GivesEveryDeviceATagOfItsOwn) {
  // The ids 7 to 10 and the addresses 2 to 5 match nothing in the plant, so all four devices are
  // new. FT-102 is taken, which gives FT-102-2 and then FT-102-3; the device without a tag is
  // named after its id, dev-9; PT-7 belongs to a device on the other line, which gives PT-7-2.
  const auto scan =
      qirhost::plant::merge_scan(engineers_plant(),
                                 {found_at(kLine, 2, "FT-102", 7), found_at(kLine, 3, "FT-102", 8),
                                  found_at(kLine, 4, std::nullopt, 9), found_at(kLine, 5, "PT-7", 10, false)},
                                 {LinkScanned{kLine, 4, ""}}, {0, 15});
  std::vector<std::string> tags;
  // The positions in found follow the order in which the devices were handed in, and the expected
  // list of tags relies on that.
  for (std::size_t index : scan.found) tags.push_back(scan.plant.devices[index].tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"FT-102-2", "FT-102-3", "dev-9", "PT-7-2"}));
  EXPECT_FALSE(scan.plant.devices[scan.found[3]].monitor) << "another device type is listed only";
  EXPECT_NO_THROW(qirhost::plant::plant_text(scan.plant)) << "a plant the reader takes";
}

// A gateway now on another port, a device at another polling address: the same devices by their identity,
// with what the engineer added, not new ones beside the old.
TEST(PlantScanMerge, ADeviceFoundElsewhereIsTheSameDeviceByItsIdentity) {
  // Only the port differs from kLine, but that makes it another link, so neither link nor address
  // can tie these answers to the plant.
  const std::string moved = "hart-ip://10.0.0.5:6000";
  const auto scan = qirhost::plant::merge_scan(
      engineers_plant(),
      {found_at(moved, 0, "FT-101", 1), found_at(moved, 3, "FT-102", 2), found_at(moved, 4, "FT-102", 9)},
      {LinkScanned{moved, 3, ""}}, {0, 15});
  // Ids 1 and 2 lead back to entries 0 and 1. Id 9 is unknown and goes to the end as entry 4; its
  // tag FT-102 is still held by entry 1, so it becomes FT-102-2.
  ASSERT_EQ(scan.plant.devices.size(), 5u) << "one new device, the two moved ones kept in their places";
  EXPECT_EQ(scan.plant.devices[0].tag, "FT-101");
  EXPECT_EQ(scan.plant.devices[0].link, moved);
  EXPECT_EQ(scan.plant.devices[0].area, "Unit 3");
  EXPECT_EQ(scan.plant.devices[0].approved, "approved/FT-101.json");
  EXPECT_EQ(scan.plant.devices[1].tag, "FT-102");
  EXPECT_EQ(scan.plant.devices[1].polling_address, 3);
  EXPECT_FALSE(scan.plant.devices[1].not_found);
  EXPECT_EQ(scan.plant.devices[4].tag, "FT-102-2") << "another device that answers the same tag";
  EXPECT_TRUE(scan.not_found_again.empty());
  EXPECT_NO_THROW(qirhost::plant::plant_text(scan.plant));
}

TEST(PlantScanMerge, ADeviceOfAnotherTypeAtAKnownAddressIsNoLongerMonitored) {
  // The answer matches entry 0 by link, address and tag, but its type is 5 and its id 77. The
  // entry keeps its place, takes over the new identity and loses its monitor flag.
  const auto scan = qirhost::plant::merge_scan(engineers_plant(), {found_at(kLine, 0, "FT-101", 77, false)},
                                               {LinkScanned{kLine, 1, ""}}, {0, 0});
  EXPECT_FALSE(scan.plant.devices[0].monitor);
  EXPECT_EQ(scan.plant.devices[0].identity, (qirhost::plant::ScannedIdentity{126, 5, 77}));
}

TEST(PlantScanJob, RefusesWhatWouldScanSomethingElseThanAskedBeforeSendingAnything) {
  // The first link is a good one. A single bad link refuses the whole request, so sim is not
  // scanned either.
  qirhost::plant::ScanRequest request{{"sim", "tcp://plant"}, {0, 0}, {}};
  EXPECT_THAT(refusal_of([&] { qirhost::plant::scan_plant(engine_options(), request, {}); }),
              HasSubstr("LINK: expected sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY, found "
                        "\"tcp://plant\""));
  // Both links end at port 5094 of the same host, since the second names no port. The message
  // names the later of the two.
  request.links = {"hart-ip://127.0.0.1:5094", "hart-ip+udp://127.0.0.1"};
  EXPECT_EQ(refusal_of([&] { qirhost::plant::scan_plant(engine_options(), request, {}); }),
            "LINK: hart-ip+udp://127.0.0.1 reaches a link named before");
  // The one request is reused, so the links are set to a single acceptable one here; otherwise the
  // duplicate would be refused before the simulator settings were looked at.
  request.links = {"hart-ip://127.0.0.1:1"};
  request.simulated.sim_settings = {"device_type=5"};
  EXPECT_EQ(refusal_of([&] { qirhost::plant::scan_plant(engine_options(), request, {}); }),
            "the --sim-* options set up the simulated device, and the link sim is not scanned");
}

// The links side by side: the second link's first address is asked while the first still waits out its
// silent one, and the plant lists the links' devices in the order the links were given, whichever
// finished first.
TEST(PlantScanJob, ScansTheLinksSideBySideAndKeepsTheirOrder) {
  // This device answers at address 1 only, so its link has to wait out address 0 first. The other
  // device sits at address 0 and answers at once, so its link is likely to finish first although
  // it was given second.
  Served late(false, {"--sim-set", "polling_address=1", "--sim-set", "tag=\"FT-201\""});
  Served early(false, {"--sim-set", "tag=\"FT-202\""});
  std::vector<std::pair<std::string, int>> asked;
  const qirhost::plant::ScanRequest request{{late.url, early.url}, {0, 1}, {}};
  // The callback notes each address as it is asked, which gives one sequence across both links.
  const auto scan = qirhost::plant::scan_plant(
      engine_options(), request, {},
      [&](const std::string& link, int address, const qirhost::AddressRange&) { asked.emplace_back(link, address); });
  ASSERT_EQ(scan.plant.devices.size(), 2u);
  EXPECT_EQ(scan.plant.devices[0].tag, "FT-201");
  EXPECT_EQ(scan.plant.devices[1].tag, "FT-202");
  ASSERT_EQ(scan.links.size(), 2u);
  EXPECT_EQ(scan.links[0].link, late.url);
  // Gives the position of the first matching question, or the length of the list when it was never
  // asked.
  const auto at = [&](const std::string& link, int address) {
    return std::find(asked.begin(), asked.end(), std::pair(link, address)) - asked.begin();
  };
  EXPECT_EQ(asked.size(), 4u);
  // One link after the other would ask late 0, late 1, early 0, early 1, which puts early 0 at
  // position 2 and late 1 at position 1, and the comparison would fail.
  EXPECT_LT(at(early.url, 0), at(late.url, 1)) << "the second link is not kept waiting for the first";
}

// The program against two served devices (one of another type), the simulated device in its own process,
// and, separately, a link that fails.
class PlantScanProgram : public ::testing::Test {
 protected:
  // The folder must be declared before the file name, because members are initialised in the order
  // of declaration and the name is built from the folder's path.
  TempFolder folder;
  std::string file = (folder.path() / "plant.json").string();

  // Reads the file anew on each call, so it shows what the latest run left there. A file that is
  // absent or malformed throws and fails the test.
  Plant written() const { return qirhost::plant::read_plant(file); }
};

TEST_F(PlantScanProgram, ListsEveryDeviceAndMarksThisDeviceTypesToBeMonitored) {
  Served ours(false);
  Served other(false, {"--sim-set", "device_type=5", "--sim-set", "tag=\"PT-7\""});
  const ProgramRun run = qirhost({"plant", "scan", ours.url, other.url, "sim", "--addresses", "0", "-o", file});
  ASSERT_EQ(run.status, 0) << run.err;
  // With -o naming a file, standard output stays empty and the summary goes to standard error.
  EXPECT_EQ(run.out, "");
  const Plant plant = written();
  // The served device and the simulated one report the same manufacturer, type and id. They answer
  // on different links within one scan and stay two entries, so an equal identity does not fold
  // them into one.
  ASSERT_EQ(plant.devices.size(), 3u);
  EXPECT_EQ(plant.devices[0].tag, "FT-101");
  EXPECT_EQ(plant.devices[0].link, ours.url);
  EXPECT_EQ(plant.devices[0].identity, (qirhost::plant::ScannedIdentity{126, 82, 1193046}));
  EXPECT_TRUE(plant.devices[0].monitor);
  EXPECT_EQ(plant.devices[1].tag, "PT-7");
  EXPECT_FALSE(plant.devices[1].monitor);
  EXPECT_EQ(plant.devices[2].tag, "FT-101-2") << "the simulated device has the served one's tag";
  EXPECT_EQ(plant.devices[2].link, "sim");
  // The full text is compared: for each link in the order given a heading and its devices, then a
  // total. PT-7 is counted among the 3 devices but not among the 2 to be monitored.
  EXPECT_EQ(run.err, "qirhost: " + ours.url +
                         ": 1 device answered at address 0\n  0: FT-101, device id 1193046, monitored\n" +
                         "qirhost: " + other.url + ": 1 device answered at address 0\n" +
                         "  0: PT-7, device id 1193046, another device type, listed only\n" +
                         "qirhost: sim: 1 device answered at address 0\n  0: FT-101-2, device id 1193046, monitored\n" +
                         "qirhost: " + file + ": 3 devices, 2 to be monitored\n");
}

TEST_F(PlantScanProgram, ALinkThatFailsIsExitStatusOneAndTheOthersAreWritten) {
  Served ours(false);
  // The failing link comes first, so the run has to carry on past it to reach the device that
  // answers.
  const ProgramRun run = qirhost({"plant", "scan", "hart-ip://127.0.0.1:1", ours.url, "--addresses", "0", "-o", file});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("qirhost: hart-ip://127.0.0.1:1: no device answered at address 0 (cannot connect"));
  ASSERT_EQ(written().devices.size(), 1u);
  EXPECT_EQ(written().devices[0].link, ours.url);
}

TEST_F(PlantScanProgram, OntoAnExistingFileKeepsTheAreaAndMarksWhatIsGone) {
  // Held in an optional so that the device can be ended in the middle of the test; std::in_place
  // builds it inside the optional.
  std::optional<Served> served(std::in_place, false);
  // A copy is needed because the address is still used after the device behind it has been
  // destroyed.
  const std::string url = served->url;
  ASSERT_EQ(qirhost({"plant", "scan", url, "--addresses", "0", "-o", file}).status, 0);
  Plant plant = written();
  // Plays the part of the engineer who edits the file between two scans.
  plant.devices[0].area = "Unit 3";
  plant.devices[0].approved = "approved/FT-101.json";
  qirhost::plant::write_plant(file, plant);

  // The sim link is new to the file, so its device is appended while the edited entry is found
  // again at its old address.
  ProgramRun again = qirhost({"plant", "scan", url, "sim", "--addresses", "0", "-o", file});
  ASSERT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(written().devices.size(), 2u);
  EXPECT_EQ(written().devices[0].area, "Unit 3");
  EXPECT_EQ(written().devices[0].approved, "approved/FT-101.json");

  served.reset();  // the served device is gone
  ProgramRun gone = qirhost({"plant", "scan", url, "--addresses", "0", "-o", file});
  // A device that is gone gives status 1, the same as a link that fails, but the file is still
  // updated.
  EXPECT_EQ(gone.status, 1);
  EXPECT_THAT(gone.err, HasSubstr("qirhost: not found again, kept and marked not_found: FT-101 at " + url +
                                  " polling address 0\n"));
  ASSERT_EQ(written().devices.size(), 2u);
  EXPECT_TRUE(written().devices[0].not_found);
  EXPECT_EQ(written().devices[0].area, "Unit 3");
  EXPECT_FALSE(written().devices[1].not_found) << "the simulated device's link was not scanned";
}

TEST_F(PlantScanProgram, BadInputSendsNothingAndWritesNothing) {
  // The file exists beforehand with the wrong format. It lets the first two cases show that
  // nothing was overwritten, and it is itself the bad input of the third, whose arguments are all
  // in order.
  qirhost::write_whole(file, "{\"format\": \"qirhost-dataset\"}\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"plant", "scan", "tcp://plant", "-o", file},
       "qirhost: LINK: expected sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY, found "
       "\"tcp://plant\"\n"},
      {{"plant", "scan", "sim", "--addresses", "9-3", "-o", file},
       "qirhost: --addresses wants N or N-M with 0 <= N <= M <= 63, not \"9-3\"\n"},
      {{"plant", "scan", "sim", "-o", file},
       "qirhost: " + file + ": format: expected \"qirhost-plant\", found string \"qirhost-dataset\"\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = qirhost(c.args);
    // Status 2 stands for input that was refused, as opposed to 1 for a scan that ran and missed
    // something.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, c.err);
    // Checked after each run, so the case that touched the file is the one that fails.
    EXPECT_EQ(qirhost::read_whole(file, 1 << 20), "{\"format\": \"qirhost-dataset\"}\n");
  }
  EXPECT_EQ(qirhost({"plant", "scan", "sim"}).status, 2) << "-o is required";
}

// On a terminal the address being asked shows, and is cleared before the summary; in a log it never shows.
TEST_F(PlantScanProgram, ShowsProgressOnATerminalOnly) {
  const std::vector<std::string> args = {"plant", "scan", "sim", "--addresses", "0-2", "-o", file};
  const std::string seen = standard_error_on_a_terminal(args);
  EXPECT_THAT(seen, HasSubstr("scanning sim address 2 of 0-2"));
  // The carriage return goes back to the start of the line and the escape sequence erases to its
  // end, so the summary does not run into the remains of the progress text.
  EXPECT_THAT(seen, HasSubstr("\r\033[K"));
  EXPECT_THAT(seen, HasSubstr("qirhost: sim: 1 device answered at addresses 0-2"));
  // The same arguments again, now onto the file the first run wrote, with standard error captured
  // instead of shown on a terminal.
  const ProgramRun logged = qirhost(args);
  EXPECT_EQ(logged.status, 0);
  EXPECT_THAT(logged.err, ::testing::Not(HasSubstr("scanning")));
}

// Each silent address waits out the link's timeout.
TEST_F(PlantScanProgram, SilentAddressesAreSkipped) {
  Served served(false, {"--sim-set", "polling_address=1"});
  // With -o - the plant goes to standard output. Address 0 stays silent, which is no failure: the
  // status is 0 because a device answers at address 1.
  const ProgramRun run = qirhost({"plant", "scan", served.url, "--addresses", "0-1", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  // This parses only if standard output holds the plant and nothing else, so the summary has to
  // stay on standard error.
  const Plant plant = qirhost::plant::plant_from_text(run.out, "standard output");
  ASSERT_EQ(plant.devices.size(), 1u);
  EXPECT_EQ(plant.devices[0].polling_address, 1);
  EXPECT_THAT(run.err, HasSubstr("1 device answered at addresses 0-1"));
}

}  // namespace
}  // namespace qirtest
