// qirhost against `qirhost serve` over HART-IP, on TCP and on UDP: a D/A trim whose whole calibration goes
// over the network, values written and read back, and a device nobody serves, which every subcommand
// reports as the link's failure.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>

#include "tests/support/qirhost.h"
#include "tests/support/temp_folder.h"

namespace qirtest {
namespace {

using ::testing::HasSubstr;

constexpr int kCurrentFixed = 0x08;  // device status bit: the loop current is fixed

// `qirhost serve` on any free loopback port; `url` reaches it over the scheme asked for. The server is
// ended with the object, or by its time limit should a test fail before.
struct ServedOverHartIp {
  BackgroundProgram server{qirhost_command({"serve", "--hart-ip", "127.0.0.1:0"}), 90};
  std::string url;
  explicit ServedOverHartIp(const std::string& scheme) {
    const std::string line = server.read_line();  // hart-ip://127.0.0.1:PORT
    if (line.rfind("hart-ip://", 0) == 0) url = scheme + line.substr(std::string("hart-ip").size());
  }
};

class OverHartIp : public ::testing::TestWithParam<std::string> {};

TEST_P(OverHartIp, DacTrimCompletesAndLeavesFixedCurrentMode) {
  ServedOverHartIp served(GetParam());
  ASSERT_THAT(served.url, ::testing::StartsWith(GetParam() + "://127.0.0.1:"));

  const ProgramRun run = qirhost({"run", "dac_trim", "--device", served.url, "--transcript", "--answer", "4.01",
                                  "--answer", "0", "--answer", "19.98", "--answer", "0"},
                                 60);
  ASSERT_EQ(run.status, 0) << run.err;

  const auto events = events_of(run.out);
  std::vector<nlohmann::ordered_json> sends;
  for (const auto& e : events) {
    if (e["event"] == "send") sends.push_back(e);
  }
  // 40 at 4 mA, zero trim, 40 at 20 mA, gain trim, then 40 with level 0 from leave_fixed_current_mode.
  ASSERT_EQ(sends.size(), 5u) << run.out;
  const std::vector<int> commands = {40, 45, 40, 46, 40};
  for (std::size_t i = 0; i < sends.size(); ++i) {
    EXPECT_EQ(sends[i]["command"], commands[i]);
    EXPECT_EQ(sends[i]["response_code"], 0);
  }
  EXPECT_NE(sends[3]["device_status"].get<int>() & kCurrentFixed, 0);  // fixed during the trim
  EXPECT_EQ(sends[4]["device_status"].get<int>() & kCurrentFixed, 0);  // and no longer afterwards
  EXPECT_THAT(story_without_log(run.out),
              ::testing::IsSupersetOf({"method leave_fixed_current_mode (abort)",
                                       "acknowledge NOTE-Loop may be returned to automatic control", "end dac_trim"}));
}

TEST_P(OverHartIp, WrittenValueIsReadBack) {
  ServedOverHartIp served(GetParam());
  ProgramRun write = qirhost({"write", "flow_damping_value=3.5", "--device", served.url});
  ASSERT_EQ(write.status, 0) << write.err;
  ProgramRun read = qirhost({"read", "flow_damping_value", "tag", "--device", served.url});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "PV Damp (flow_damping_value): 3.50 s\nTag (tag): FT-101\n");
  EXPECT_EQ(read.err, "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, OverHartIp, ::testing::Values("hart-ip", "hart-ip+udp"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "hart-ip" ? std::string("Tcp") : std::string("Udp");
                         });

// The device's side ends while a master reset waits for the device's answer to the reset: the run keeps to
// its session, is told once that the device closed it, and takes the method's no-answer path (its abort
// methods included) instead of opening another session; the failure decides the exit status and is told
// once, by the closing line.
TEST(HartIpRun, SessionLostDuringAMethodIsReportedNotReplaced) {
  BackgroundProgram server(qirhost_command({"serve", "--hart-ip", "127.0.0.1:0", "--sim-delay", "42=1500"}), 90);
  const std::string url = server.read_line();
  ASSERT_THAT(url, ::testing::StartsWith("hart-ip://127.0.0.1:"));
  TempFolder folder;
  const std::string errors = (folder.path() / "stderr").string();
  std::string command = "exec";
  for (const auto& arg : qirhost_command({"run", "flow_master_reset", "--transcript", "--device", url})) {
    command += " '" + arg + "'";
  }
  BackgroundProgram run({"/bin/sh", "-c", command + " 2>'" + errors + "'"}, 60);
  std::string transcript;
  for (std::string line = run.read_line(); !line.empty(); line = run.read_line()) {
    transcript += line + "\n";
    // The warning before the reset: the reset goes next, and its answer comes late.
    if (nlohmann::json::parse(line)["event"] == "acknowledge") server.stop();
  }
  EXPECT_EQ(run.stop(), 1);
  EXPECT_THAT(story_without_log(transcript), ::testing::IsSupersetOf({"send 42 no answer", "end flow_master_reset"}));
  std::ifstream told(errors);
  const std::string said((std::istreambuf_iterator<char>(told)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "qirhost: the HART-IP session with " + url.substr(std::string("hart-ip://").size()) +
                      " was closed by the device\n"
                      "qirhost: flow_master_reset aborted after a failed exchange: command 42: no answer\n");
}

// A loopback TCP port just given up: nobody listens there.
std::uint16_t unserved_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

class NobodyServesHartIp : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(NobodyServesHartIp, IsTheLinksFailureInOneSentence) {
  const std::string where = "127.0.0.1:" + std::to_string(unserved_tcp_port());
  std::vector<std::string> args = GetParam();
  args.insert(args.end(), {"--device", "hart-ip://" + where});
  const ProgramRun run = qirhost(args, 30);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "qirhost: cannot connect to " + where + ": connection refused\n");
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Subcommands, NobodyServesHartIp,
                         ::testing::Values(std::vector<std::string>{"read", "flow_value"},
                                           std::vector<std::string>{"write", "flow_damping_value=2"},
                                           std::vector<std::string>{"show"}, std::vector<std::string>{"identify"},
                                           std::vector<std::string>{"run", "dac_trim", "--transcript"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) { return info.param[0]; });

TEST(DeviceOption, MalformedAddressIsBadInput) {
  for (const std::string device : {"hart-ip://127.0.0.1:99999", "hart-ip+tcp://127.0.0.1:5094", "hart-ip+udp://"}) {
    const ProgramRun run = qirhost({"read", "flow_value", "--device", device});
    EXPECT_EQ(run.status, 2) << device << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr("unknown device " + device));
  }
}

}  // namespace
}  // namespace qirtest
