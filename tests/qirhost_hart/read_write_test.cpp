// qirhost read and write as an engineer's script runs them: on the simulated device in the process, and on
// one served over HART-IP and over a pseudo-terminal, where the written value outlives the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/support/qirhost.h"
#include "tests/support/served_device.h"

namespace qirtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A number then the unit: the flow value as read shows it.
constexpr const char* kFlowLine = R"(PV \(flow_value\): [0-9]+\.[0-9]+ Cum/h)";

TEST(ReadWrite, OnTheSimulatedDevice) {
  // The flow number is matched by pattern, because any digits around a decimal point will do,
  // while the tag and the unit are matched up to the end of their lines.
  ProgramRun read = qirhost({"read", "flow_value", "tag", "flow_units"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, ContainsRegex(kFlowLine));
  EXPECT_THAT(read.out, HasSubstr("Tag (tag): FT-101\n"));
  EXPECT_THAT(read.out, HasSubstr("Flow Unit (flow_units): Cum/h (19)\n"));

  // The line shows the value held before and the value held after, both with their unit and two
  // decimals, so 2.5 comes back as 2.50 s beside the starting 1.00 s.
  ProgramRun write = qirhost({"write", "flow_damping_value=2.5"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "PV Damp (flow_damping_value): 1.00 s -> 2.50 s\n");
}

TEST(ReadWrite, ValuesThatTravelTogetherGoInOneCommand) {
  ProgramRun write = qirhost({"write", "tag=ft-200", "descriptor=\"LINE 4\"", "date=2025-03-01"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "Tag (tag): FT-101 -> FT-200\nDescriptor (descriptor): MAGMETER RACK -> LINE 4\n"
            "Date (date): 2024-06-15 -> 2025-03-01\n");
}

TEST(ReadWrite, ParameterOnlyTheIndexMapCarries) {
  // An enumerated value may be given by its text: High is resolved to code 1, and the result shows
  // text and code for the old and the new value.
  ProgramRun write = qirhost({"write", "flow_range1_value=50", "flow_alarm_type=High"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_THAT(write.out, HasSubstr("Range 1 (flow_range1_value): 60 Cum/h -> 50 Cum/h\n"));
  EXPECT_THAT(write.out, HasSubstr("Alarm Type (flow_alarm_type): Low (0) -> High (1)\n"));
}

// One run that must fail. Status 2 stands for input the program cannot use, such as an unknown
// variable or device form; status 1 stands for a device or link that refused, stayed silent,
// answered too late or could not be opened.
struct Refusal {
  std::vector<std::string> args;
  int status;
  const char* message;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

// The message is looked for as a part of standard error, so a row may give just the words that
// matter. Both output streams are printed when the status differs, which tells a wrong refusal
// from a run that succeeded.
TEST_P(Refused, WithAClearMessage) {
  ProgramRun run = qirhost(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
}

// Values and device options refused before anything is sent are checked in this process beside the other
// refusals of their kind (write_checks_test.cpp, sim_set_test.cpp); here the program's status and words.
const Refusal kRefusals[] = {
    {{"read", "no_such_variable"}, 2, "qirhost: the component has no variable named no_such_variable\n"},
    {{"write", "flow_damping_value=50", "--sim-reply", "34=3"}, 1, "answered 3 \"Value was too high\""},
    {{"write", "flow_damping_value=2", "--sim-set", "customer_code=1234"}, 1, "\"In write protect mode\""},
    {{"read", "flow_value", "--sim-silent", "1"}, 1, "no answer from the simulated device to command 1 after 4 tries"},
    {{"read", "flow_value", "--sim-delay", "1=5000"}, 1, "answered too late"},
    {{"read", "flow_value", "--device", "hart-ip://127.0.0.1:1"}, 1, "cannot connect"},
    {{"read", "flow_value", "--device", "serial:/dev/no-such-line"}, 1, "cannot open /dev/no-such-line"},
    {{"read", "flow_value", "--device", "carrier-pigeon"}, 2,
     "qirhost: unknown device carrier-pigeon (sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY)\n"},
};

// No name generator is given, so GoogleTest numbers the cases by their place in the table; a row
// put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Input, Refused, ::testing::ValuesIn(kRefusals));

TEST(ReadWrite, OverHartIpTheWrittenValueStays) {
  // With false the device is reached through served.url, with true through served.serial. It has
  // to stay in scope for both programs below, since it holds the value between them.
  Served served(false);
  ASSERT_THAT(served.url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  ProgramRun write = qirhost({"write", "flow_damping_value=2.5", "--device", served.url});
  ASSERT_EQ(write.status, 0) << write.err;
  // A second program shares no memory with the one that wrote, so 2.50 s can come only from the
  // served device.
  ProgramRun read = qirhost({"read", "flow_value", "flow_damping_value", "--device", served.url});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, ContainsRegex(kFlowLine));
  EXPECT_THAT(read.out, HasSubstr("PV Damp (flow_damping_value): 2.50 s\n"));
}

TEST(ReadWrite, OverASerialLineTheWrittenValueStays) {
  Served served(true);
  // A missing or odd address ends the test here, before it is handed to the programs as their
  // device.
  ASSERT_THAT(served.serial, ::testing::StartsWith("serial:/dev/"));
  ProgramRun write = qirhost({"write", "flow_damping_value=2.5", "--device", served.serial});
  ASSERT_EQ(write.status, 0) << write.err;
  ProgramRun read = qirhost({"read", "flow_value", "flow_damping_value", "--device", served.serial});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_THAT(read.out, ContainsRegex(kFlowLine));
  EXPECT_THAT(read.out, HasSubstr("PV Damp (flow_damping_value): 2.50 s\n"));
}

TEST(ReadWrite, CaptureOfAHartIpSessionDecodesInTshark) {
  // The shell's command -v gives a nonzero status when tshark is not found, and the test is then
  // skipped instead of failing.
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
  Served served(false);
  // The process id in the name keeps test processes running at the same time from writing to one
  // capture file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qir-read-" + std::to_string(getpid()) + ".pcap")).string();
  ProgramRun read = qirhost({"read", "flow_value", "--device", served.url, "--pcap", file});
  ASSERT_EQ(read.status, 0) << read.err;
  // The capture keeps the server's own port, which tshark decodes as HART-IP when told so.
  const std::string port = served.url.substr(served.url.rfind(':') + 1);
  ProgramRun decoded = run_program({"/usr/bin/tshark", "-r", file, "-d", "tcp.port==" + port + ",hart_ip", "-V"}, 120);
  // This second pass prints one line per packet with just the five fields named, in the order of
  // the -e options; the extraction in the loop below relies on that order.
  ProgramRun segments = run_program({"/usr/bin/tshark", "-r", file, "-T", "fields", "-e", "tcp.dstport", "-e",
                                     "tcp.srcport", "-e", "tcp.flags.syn", "-e", "tcp.flags.ack", "-e", "tcp.ack_raw"},
                                    120);
  // Both tshark runs read the file, so it goes only after the second has finished; the checks
  // below work on the captured output.
  std::filesystem::remove(file);
  // Every segment goes to or comes from the server's port; the opening SYN acknowledges nothing.
  std::istringstream lines(segments.out);
  int seen = 0;
  for (std::string line; std::getline(lines, line); ++seen) {
    std::istringstream fields(line);
    std::string to, from, syn, ack, ack_number;
    fields >> to >> from >> syn >> ack >> ack_number;
    EXPECT_TRUE(to == port || from == port) << line;
    // The first line is the opening segment: it must go to the server, with SYN set, ACK clear and
    // a raw acknowledgement number of 0.
    if (seen == 0) {
      EXPECT_EQ(to, port) << line;
      EXPECT_EQ(syn, "1") << line;
      EXPECT_EQ(ack, "0") << line;
      EXPECT_EQ(ack_number, "0") << line;
    }
  }
  // The loop checks nothing when tshark prints no lines, so this count is what proves that
  // segments were there to check.
  EXPECT_GT(seen, 6);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_THAT(decoded.out, Not(HasSubstr("Malformed")));
  // These three texts come from the start, the middle and the end of a session, so the capture has
  // to span all of it.
  EXPECT_THAT(decoded.out, HasSubstr("Session Initiate Request"));
  EXPECT_THAT(decoded.out, HasSubstr("Pass Through Response"));
  EXPECT_THAT(decoded.out, HasSubstr("Session Close Response"));
}

TEST(Show, IdentityThenTheOnlineMenuWithValues) {
  ProgramRun show = qirhost({"show"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_THAT(show.out, HasSubstr("Manufacturer (manufacturer_id): Varden & Holm (126)\n"));
  EXPECT_THAT(show.out, HasSubstr("Tag (tag): FT-101\n"));
  EXPECT_THAT(show.out, HasSubstr("\n[Online]\n"));
  // The leading spaces belong to the match: at least two before the flow value and at least six
  // before the damping below, which sits deeper in the menu.
  EXPECT_THAT(show.out, ContainsRegex(R"(  PV \(flow_value\): [0-9.]+ Cum/h \(read only\))"));
  EXPECT_THAT(show.out, HasSubstr("      PV Damp (flow_damping_value): 1.00 s\n"));
  // A value the device marks as not valid is still shown, with the mark after its unit.
  EXPECT_THAT(show.out, HasSubstr("Range 2 (flow_range2_value): 30 Cum/h [not valid]\n"));
}

}  // namespace
}  // namespace qirtest
