// Polling addresses: scan finds the devices of a loop wherever they answer, and --address reaches a device
// that answers at another address than 0 (a device in multidrop), on the simulated and on a served device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/qirhost.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/engine/polling_addresses.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

// The whole output is compared, so the seven other addresses in the range must print nothing. The
// count of devices goes to standard error, which leaves standard output to the device lines.
TEST(ScanTest, FindsTheSimulatedDeviceAtItsAddressOnly) {
  const ProgramRun run = qirhost({"scan", "--addresses", "0-7", "--sim-set", "polling_address=5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "5: manufacturer 126 (Varden & Holm), device type 82, device id 1193046, tag \"FT-101\", described by "
            "this component\n");
  EXPECT_THAT(run.err, HasSubstr("1 device answered on sim at addresses 0-7"));
}

// Another device type is still a successful scan with status 0; only the end of the line says that
// the component does not describe it.
TEST(ScanTest, NamesADeviceOfAnotherTypeWithoutRefusingIt) {
  const ProgramRun run = qirhost({"scan", "--addresses", "0", "--sim-set", "device_type=5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("0: manufacturer 126"));
  EXPECT_THAT(run.out, HasSubstr("not described by this component"));
}

// The range itself is valid, so the status is 1 for a scan that found nothing, not the 2 given for
// bad input.
TEST(ScanTest, NoDeviceInTheRangeIsAFailure) {
  const ProgramRun run = qirhost({"scan", "--addresses", "1-3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("0 devices answered on sim at addresses 1-3"));
}

TEST(ScanTest, ScansAServedDeviceOverHartIp) {
  // Port 0 lets the system choose a free port, so the address to use is known only from the line
  // the server prints.
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-set", "polling_address=2"}),
                           60);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://"));
  const ProgramRun scan = qirhost({"scan", "--addresses", "2", "--device", url});
  const ProgramRun read = qirhost({"read", "flow_analog_value", "--device", url, "--address", "2"});
  // Stopped before the checks, because a failing ASSERT leaves the test at once and would skip a
  // later stop.
  server.stop();
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_THAT(scan.out, HasSubstr("2: manufacturer 126"));
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("(flow_analog_value): 4.00 mA"));  // multidrop: parked at 4 mA
}

// The same device is asked at its own address and at the next one, so the failure at 4 comes from
// the address alone.
TEST(ScanTest, AddressReachesOnlyTheDeviceThere) {
  const ProgramRun there = qirhost({"read", "flow_value", "--address", "3", "--sim-set", "polling_address=3"});
  EXPECT_EQ(there.status, 0) << there.err;
  const ProgramRun elsewhere = qirhost({"read", "flow_value", "--address", "4", "--sim-set", "polling_address=3"});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_EQ(elsewhere.out, "");
}

struct BadAddressCase {
  const char* name;
  std::vector<std::string> args;  // the subcommand's options
  const char* message;
};

class BadAddress : public ::testing::TestWithParam<BadAddressCase> {};

// The options as scan and every subcommand that talks to a device parse them, in this process.
TEST_P(BadAddress, IsBadInput) {
  CLI::App command;
  // CLI11 keeps references to the variables its options are bound to, so device and addresses have
  // to stay in scope until parse is done.
  qirhost::DeviceOptions device;
  qirhost::add_device_options(command, device);
  std::string addresses;
  command.add_option("--addresses", addresses);
  std::vector<std::string> args = GetParam().args;
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
  std::string refused;
  try {
    command.parse(args);
    // Reached only if CLI11 accepted the arguments. It throws BadInput while parse throws
    // ParseError, hence the two handlers that fill the same string.
    qirhost::parse_polling_addresses(addresses);
  } catch (const CLI::ParseError& error) {
    refused = error.what();
  } catch (const qirhost::BadInput& error) {
    refused = error.what();
  }
  // If neither parser throws, refused is still empty and the expected message is not found, so
  // accepted input fails the test.
  EXPECT_THAT(refused, HasSubstr(GetParam().message));
}

// The range 60-64 starts inside the limits and ends outside, so its upper end has to be checked as
// well as its lower one.
INSTANTIATE_TEST_SUITE_P(Addresses, BadAddress,
                         ::testing::Values(BadAddressCase{"AddressBeyond63", {"--address", "64"}, "not in range 0 to 63"},
                                           BadAddressCase{"ReversedRange", {"--addresses", "9-3"}, "N or N-M"},
                                           BadAddressCase{"RangeBeyond63", {"--addresses", "60-64"}, "N or N-M"},
                                           BadAddressCase{"NotARange", {"--addresses", "a-b"}, "N or N-M"}),
                         [](const ::testing::TestParamInfo<BadAddressCase>& info) { return info.param.name; });

// The same refusal seen from the whole program: status 2, and a standard error holding this one
// message without the count of devices that a finished scan adds.
TEST(ScanTest, ABadRangeIsBadInputAndNothingIsScanned) {
  const ProgramRun run = qirhost({"scan", "--addresses", "9-3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qirhost: --addresses wants N or N-M with 0 <= N <= M <= 63, not \"9-3\"\n");
}

}  // namespace
}  // namespace qirtest
