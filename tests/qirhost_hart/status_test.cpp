// qirhost status as an engineer at a running plant reads it: one verdict from the status classes of the
// bits the device reports, every set bit with its text and classes, the header status the component's
// read action keeps, and exit status 3 for a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/engine.h"
#include "tests/support/qirhost.h"
#include "tools/qirhost/engine/device_health.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

struct VerdictCase {
  const char* name;
  std::vector<std::string> status;  // --sim-status NAME=BITS
  const char* verdict;
};

class StatusVerdict : public ::testing::TestWithParam<VerdictCase> {};

// The status display as the status subcommand reads it, in this process.
TEST_P(StatusVerdict, FollowsTheClassesOfTheBitsSet) {
  qirhost::DeviceOptions forced;
  forced.sim_status = GetParam().status;
  qirhost::DeviceSession device(engine_options(), forced, "");
  const Json status = qirhost::status_display_json(device, "en");
  EXPECT_EQ(status["verdict"], GetParam().verdict) << status.dump(1);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, StatusVerdict,
    ::testing::Values(
        VerdictCase{"NothingSet", {}, "OK"}, VerdictCase{"ConfigurationChanged", {"device_status=0x40"}, "OK"},
        VerdictCase{"CurrentOutputSimulation", {"xmtr_specific_status_0=0x02"}, "Check function"},
        VerdictCase{"FixedLoopCurrent", {"device_status=0x08"}, "Check function"},
        VerdictCase{"CoilCurrentZero", {"xmtr_specific_status_0=0x10"}, "Maintenance required"},
        VerdictCase{"RamChecksum", {"xmtr_specific_status_1=0x10"}, "Maintenance required"},
        VerdictCase{"LowReference", {"xmtr_specific_status_1=0x80"}, "Failure"},
        VerdictCase{"Malfunction", {"device_status=0x80"}, "Failure"},
        VerdictCase{"EmptyPipe", {"xmtr_specific_status_2=0x20"}, "Failure"},
        VerdictCase{"PrimaryVariableOutOfLimits", {"device_status=0x01"}, "Failure"},
        VerdictCase{"WorstWins", {"xmtr_specific_status_0=0x02", "xmtr_specific_status_0=0x10"}, "Maintenance required"}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

// Only a failure is exit status 3: a script watching a device reads it.
TEST(Status, OnlyAFailureIsExitStatusThree) {
  for (const auto& [bits, exit_status] : std::vector<std::pair<std::string, int>>{
           {"xmtr_specific_status_0=0x10", 0}, {"device_status=0x80", 3}}) {
    const ProgramRun run = qirhost({"status", "--json", "--sim-status", bits});
    EXPECT_EQ(run.status, exit_status) << bits << run.err;
  }
}

TEST(Status, EachSetBitWithItsTextClassesAndOutputs) {
  const ProgramRun run = qirhost({"status", "--sim-status", "xmtr_specific_status_2=0x20"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Status: Failure\n"));
  // Each status byte by its label, with the name a script or `describe` takes.
  EXPECT_THAT(run.out, HasSubstr("  Status group 3 (xmtr_specific_status_2)  0x20\n"
                                 "    0x20 Empty pipe detected [Process, Correctable]; all outputs automatic bad\n"));
  EXPECT_THAT(run.out, HasSubstr("Write protection: "));

  const ProgramRun german = qirhost({"status", "--lang", "de", "--sim-status", "xmtr_specific_status_2=0x20"});
  EXPECT_THAT(german.out, HasSubstr("Status: Ausfall\n"));
  EXPECT_THAT(german.out, HasSubstr("0x20 Leeres Rohr erkannt [Process, Correctable]; alle Ausgänge automatisch schlecht\n"));
  EXPECT_THAT(german.out, HasSubstr("Kopfzeilenstatus: Fehler, siehe Menü Diagnose (1)\nSchreibschutz: Nein (0)\n"));
  // JSON keeps the English verdict whatever the language.
  const Json json =
      Json::parse(qirhost({"status", "--json", "--lang", "de", "--sim-status", "xmtr_specific_status_2=0x20"}).out);
  EXPECT_EQ(json["verdict"], "Failure");
}

// The read action of device_status runs after the replies that carry it: the header status follows the
// device status, and the configuration-changed bit alone leaves it clear.
TEST(Status, TheHeaderStatusFollowsTheDeviceStatus) {
  const Json fine = Json::parse(qirhost({"status", "--json", "--sim-status", "device_status=0x40"}).out);
  EXPECT_THAT(fine["header_status"].get<std::string>(), HasSubstr("System OK"));
  const Json more = Json::parse(qirhost({"status", "--json", "--sim-status", "device_status=0x10"}).out);
  EXPECT_THAT(more["header_status"].get<std::string>(), HasSubstr("Errors, see menu Diagnosis"));
}

TEST(Status, TheWholeOnlineViewOpensWithTheVerdictAndTheHeader) {
  const ProgramRun run = qirhost({"show", "--sim-status", "device_status=0x10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::StartsWith("Status: OK\nDevice on sim\n"));
  EXPECT_THAT(run.out, HasSubstr("Errors, see menu Diagnosis"));
}

TEST(Status, ADeviceThatDoesNotAnswerIsExitStatusOne) {
  const ProgramRun run = qirhost({"status", "--sim-silent", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace qirtest
