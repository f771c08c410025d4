// qirhost identify names any HART device and says whether this component describes it; a device of
// another type served over HART-IP is identified, and refused for everything device-specific.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

struct IdentifyCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* identity;
  const char* described;
};

class Identify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, NamesTheDeviceAndWhetherTheComponentDescribesIt) {
  std::vector<std::string> args = {"identify"};
  args.insert(args.end(), GetParam().sim_options.begin(), GetParam().sim_options.end());
  const ProgramRun run = qirhost(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(std::string("identity: ") + GetParam().identity + "\n"));
  EXPECT_THAT(run.out, HasSubstr("device id: 1193046 (0x123456)\n"));
  EXPECT_THAT(run.out, HasSubstr("tag: FT-101\n"));
  EXPECT_THAT(run.out, HasSubstr(std::string("described by this component: ") + GetParam().described + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Identify,
    ::testing::Values(IdentifyCase{"ThisDevice", {}, "manufacturer 126 (Varden & Holm), device type 82", "yes"},
                      IdentifyCase{"OtherManufacturer",
                                   {"--sim-set", "manufacturer_id=38", "--sim-set", "device_type=5"},
                                   "manufacturer 38 (Rosemount), device type 5",
                                   "no"},
                      // A HART 7 layout: bytes 1-2 read as the expanded device type.
                      IdentifyCase{"Hart7",
                                   {"--sim-set", "universal_revision=7"},
                                   "an unknown manufacturer, expanded device type 0x7E52",
                                   "yes"}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return info.param.name; });

// A HART 7 device is asked for its long tag; one that does not give it is still identified.
TEST(Identify, AHart7DeviceWithoutALongTagIsIdentifiedWithANote) {
  const ProgramRun run = qirhost({"identify", "--sim-set", "universal_revision=7"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("long tag")));
  EXPECT_THAT(run.err, HasSubstr("no long tag from the device (command 20): the device answered 64"));
}

TEST(Identify, AServedDeviceOfAnotherTypeIsIdentifiedButNotRead) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-set", "device_type=5"}), 90);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  const ProgramRun identify = qirhost({"identify", "--device", url});
  const ProgramRun read = qirhost({"read", "flow_value", "--device", url});
  server.stop();
  ASSERT_EQ(identify.status, 0) << identify.err;
  EXPECT_THAT(identify.out, HasSubstr("described by this component: no\n"));
  EXPECT_EQ(read.status, 1) << read.err;
  EXPECT_THAT(read.err, HasSubstr("is of another type (manufacturer 126 (Varden & Holm), device type 5, HART 5)"));
  EXPECT_EQ(read.out, "");
}

}  // namespace
}  // namespace qirtest
