// --sim-status forces status bits on in everything the simulated device reports, whatever drives those bits
// otherwise: the status byte of every reply and the status bytes of command 48, in process and when served.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qirhost.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

TEST(SimStatusTest, ForcedDeviceStatusBitsShowInEveryReply) {
  // 0x80 (malfunction) is no bit the device's own state ever sets.
  const ProgramRun run = qirhost({"read", "device_status", "flow_value", "--sim-status", "device_status=0x80"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("(device_status): 0x80"));
}

TEST(SimStatusTest, ForcedTransmitterBitsStayOnAndRaiseMoreStatus) {
  // Bit 0x01 of the first status group is the process's own (zero return), and it is off in this state.
  const ProgramRun run =
      qirhost({"read", "xmtr_specific_status_0", "device_status", "--sim-status", "xmtr_specific_status_0=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("(xmtr_specific_status_0): 0x01"));
  EXPECT_THAT(run.out, HasSubstr("(device_status): 0x10"));  // more status available
}

TEST(SimStatusTest, ServedDeviceReportsForcedBitsOverHartIp) {
  BackgroundProgram server(
      qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-status", "xmtr_specific_status_3=0x40"}), 60);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://"));
  const ProgramRun run = qirhost({"read", "xmtr_specific_status_3", "--device", url});
  server.stop();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("(xmtr_specific_status_3): 0x40"));
}

}  // namespace
}  // namespace qirtest
