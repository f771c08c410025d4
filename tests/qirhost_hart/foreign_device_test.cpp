// A device of another type on the line: qirhost reads its identity with command 0 and sends it nothing
// else, whatever the engineer asked for, and says whose device it found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/qirhost.h"

namespace {

using qirtest::ProgramRun;
using qirtest::qirhost;
using ::testing::HasSubstr;

struct ForeignCase {
  const char* name;
  std::vector<std::string> args;
  const char* found;  // how the message names the device found
  bool captured;      // the subcommand takes --pcap
};

class ForeignDevice : public ::testing::TestWithParam<ForeignCase> {};

// The HART commands in a capture, requests and replies alike, as tshark decodes them.
std::vector<std::string> captured_commands(const std::string& file) {
  ProgramRun decoded = qirtest::run_program(
      {"/usr/bin/tshark", "-r", file, "-Y", "hart_ip.pt.command", "-T", "fields", "-e", "hart_ip.pt.command"}, 120);
  std::vector<std::string> commands;
  std::istringstream lines(decoded.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) commands.push_back(line);
  return commands;
}

TEST_P(ForeignDevice, IsRefusedAfterCommandZeroNamingBothIdentities) {
  const auto& c = GetParam();
  auto args = c.args;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qir-foreign-" + std::to_string(getpid()) + "-" + c.name + ".pcap"))
          .string();
  if (c.captured) args.insert(args.end(), {"--pcap", file});
  ProgramRun run = qirhost(args);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("is of another type (" + std::string(c.found) + ", HART 5)"));
  EXPECT_THAT(run.err, HasSubstr("not the Varden & Holm TAVENO-71 (manufacturer 126, device type 82)"));
  EXPECT_EQ(run.out, "");
  if (c.captured && std::system("command -v tshark >/dev/null 2>&1") == 0) {
    EXPECT_EQ(captured_commands(file), (std::vector<std::string>{"0", "0"})) << "one request and its reply";
  }
  std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, ForeignDevice,
    ::testing::Values(ForeignCase{"Read",
                                  {"read", "flow_value", "--sim-set", "device_type=5"},
                                  "manufacturer 126 (Varden & Holm), device type 5",
                                  true},
                      ForeignCase{"Write",
                                  {"write", "flow_damping_value=2.5", "--sim-set", "manufacturer_id=38"},
                                  "manufacturer 38 (Rosemount), device type 82",
                                  true},
                      ForeignCase{"Show",
                                  {"show", "--sim-set", "manufacturer_id=37", "--sim-set", "device_type=5"},
                                  "manufacturer 37 (Ronan), device type 5",
                                  true},
                      ForeignCase{"Upload",
                                  {"upload", "--sim-set", "device_type=5"},
                                  "manufacturer 126 (Varden & Holm), device type 5",
                                  true},
                      ForeignCase{"Run",
                                  {"run", "loop_test", "--answer", "0", "--sim-set", "device_type=5"},
                                  "manufacturer 126 (Varden & Holm), device type 5",
                                  false}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

// The refusal in the language the engineer asked for.
TEST(ForeignDevice, IsRefusedInGerman) {
  ProgramRun run = qirhost({"read", "flow_value", "--lang", "de", "--sim-set", "device_type=5"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("das Gerät an sim ist von einem anderen Typ (Hersteller 126 (Varden & Holm), "
                                 "Gerätetyp 5, HART 5), nicht das Varden & Holm TAVENO-71 (Hersteller 126, "
                                 "Gerätetyp 82), das diese Komponente beschreibt"));
}

// The same device with its own identity is served as usual: the check lets this device type through.
TEST(ForeignDevice, ThisDeviceTypeIsServedAsUsual) {
  ProgramRun read = qirhost({"read", "device_type"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("(device_type): TAVENO-71 (82)"));
}

}  // namespace
